import type { ButtonHTMLAttributes } from 'react';

import './buttons.css';

// The launcher's buttons. "primary" is the accent action, "secondary" the
// outlined one, "danger" the destructive one; "compact" is the 36-pixel size
// used inside cards and dialogs, the default the 40-pixel main size.
export type ButtonVariant = 'primary' | 'secondary' | 'danger';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  compact?: boolean;
  block?: boolean;
}

export function Button({ variant = 'primary', compact = false, block = false, className, type, ...rest }: ButtonProps) {
  const classes = ['btn', `btn-${variant}`, compact ? 'btn-compact' : '', block ? 'btn-block' : '', className ?? '']
    .filter(Boolean)
    .join(' ');
  return <button type={type ?? 'button'} className={classes} {...rest} />;
}

// A button drawn as a line of muted text ("Uninstall", "Forgot password?");
// `className` sets its size, colour and hover.
export function TextButton({ className, type, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type={type ?? 'button'} className={`text-button ${className ?? ''}`} {...rest} />;
}
