import { useId } from 'react';

// A labelled, masked, required field; the form reads it by name on submit.
export function PasswordField({ name, label, autoComplete }: { name: string; label: string; autoComplete: string }) {
  const id = useId();
  return (
    <div className="account-field">
      <label htmlFor={id} className="account-label">
        {label}
      </label>
      <input id={id} name={name} type="password" required autoComplete={autoComplete} className="account-input" />
    </div>
  );
}
