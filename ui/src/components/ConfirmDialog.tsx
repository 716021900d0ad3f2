import { useId, useRef } from 'react';
import { createPortal } from 'react-dom';

import { Button } from './Button';
import { useModal } from './useModal';
import './dialog.css';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

// A modal question with "Cancel" and a destructive confirming button. It
// closes through its buttons, a click on the backdrop or the Escape key (which
// cancel); the caller owns whether it is open. Focus starts on "Cancel".
// It is drawn under the body, so that the whole window behind it is inert.
export function ConfirmDialog({ open, ...rest }: ConfirmDialogProps) {
  return open ? <ConfirmBox {...rest} /> : null;
}

function ConfirmBox({ title, message, confirmLabel, onConfirm, onCancel }: Omit<ConfirmDialogProps, 'open'>) {
  const titleId = useId();
  const messageId = useId();
  const box = useRef<HTMLDivElement>(null);
  useModal(box, onCancel);
  return createPortal(
    <div
      className="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div ref={box} className="confirm-box" role="dialog" aria-modal="true" aria-labelledby={titleId} aria-describedby={messageId} tabIndex={-1}>
        <h2 id={titleId} className="confirm-title">
          {title}
        </h2>
        <p id={messageId} className="confirm-message">{message}</p>
        <div className="confirm-actions">
          <Button variant="secondary" compact onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" compact onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
