import type { InputHTMLAttributes } from 'react';

import './forms.css';

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'className'> {
  label: string;
  id: string;
}

// A label over a full-width field, in the form style of the launcher.
export function TextField({ label, id, ...input }: TextFieldProps) {
  return (
    <div className="form-field">
      <label className="form-label" htmlFor={id}>
        {label}
      </label>
      <input className="text-field" id={id} {...input} />
    </div>
  );
}

// The error line under a form; nothing at all for no error or an empty one.
// Its id is what the form's fields name in aria-describedby.
export function ErrorLine({ message, id }: { message: string | null; id?: string }) {
  return message ? (
    <p id={id} className="error-line" role="alert">
      {message}
    </p>
  ) : null;
}
