import { useId, useState, type FormEvent, type ReactNode } from 'react';

import { Button } from '../../components/Button';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { ErrorLine, TextField } from '../../components/TextField';
import { failureMessage, isSessionRefused } from '../../lib/errors';
import { isTooShort } from '../../lib/passwords';
import './account.css';

export interface AccountViewProps {
  email: string;
  changePassword: (currentPassword: string, newPassword: string) => Promise<unknown>;
  onSignOut: () => void;
  // Offered when the service refused the change for want of a session.
  onSignInAgain?: () => void;
  // Drawn between the password change and sign-out: the downloads setting.
  downloads?: ReactNode;
}

// The checks a new password must pass before it is sent, in this order; the
// current password is left to the service.
export function passwordProblem(next: string, confirm: string): string | null {
  if (isTooShort(next)) return 'New password must be at least 8 characters.';
  if (next !== confirm) return "New passwords don't match.";
  return null;
}

export function AccountView({ email, changePassword, onSignOut, onSignInAgain, downloads }: AccountViewProps) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The fields a local check found wrong; the service's refusals name none.
  const [invalidFields, setInvalidFields] = useState<readonly string[]>([]);
  const errorId = useId();
  const [changed, setChanged] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // The service refused the change for want of a session ("Not signed in"):
  // trying again cannot help, signing in again can.
  const [refused, setRefused] = useState(false);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    const form = event.currentTarget;
    const data = new FormData(form);
    const current = String(data.get('current') ?? '');
    const next = String(data.get('next') ?? '');
    const confirm = String(data.get('confirm') ?? '');
    setError(null);
    setRefused(false);
    setInvalidFields([]);
    setChanged(false);
    const problem = passwordProblem(next, confirm);
    if (problem) {
      setError(problem);
      setInvalidFields(isTooShort(next) ? ['next', 'confirm'] : ['confirm']);
      return;
    }
    setSaving(true);
    try {
      await changePassword(current, next);
      setChanged(true);
      form.reset();
    } catch (e) {
      setError(failureMessage(e, 'Failed to change password'));
      setRefused(isSessionRefused(e));
    } finally {
      setSaving(false);
    }
  }

  const fieldProps = (name: string) => ({
    name,
    'aria-describedby': error ? errorId : undefined,
    'aria-invalid': error && invalidFields.includes(name) ? true : undefined,
  });

  return (
    <div className="account-page">
      <h1 className="account-heading">Account</h1>
      <p className="account-email">{email}</p>

      <form className="account-card account-form" aria-label="Change password" onSubmit={(e) => void submit(e)}>
        <h2 className="account-card-title">Change password</h2>
        <TextField id="account-current" {...fieldProps('current')} label="Current password" type="password" required autoComplete="current-password" />
        <TextField id="account-next" {...fieldProps('next')} label="New password" type="password" required autoComplete="new-password" />
        <TextField id="account-confirm" {...fieldProps('confirm')} label="Confirm new password" type="password" required autoComplete="new-password" />
        <ErrorLine id={errorId} message={error} />
        {changed && (
          <p className="account-success" role="status">
            Password changed.
          </p>
        )}
        <div className="account-actions">
          {/* Stays focusable while it waits, so that the focus is not lost. */}
          <Button type="submit" aria-disabled={saving || undefined}>
            {saving ? 'Saving…' : 'Change password'}
          </Button>
          {refused && onSignInAgain && (
            <Button variant="secondary" onClick={onSignInAgain}>
              Sign in again
            </Button>
          )}
        </div>
      </form>

      {downloads}

      <section className="account-card account-signout" aria-label="Sign out">
        <div>
          <h2 className="account-card-title">Sign out</h2>
          <p className="account-signout-text">Signs you out of the launcher on this computer.</p>
        </div>
        <Button variant="danger" compact onClick={() => setConfirming(true)}>
          Sign out
        </Button>
      </section>

      <ConfirmDialog
        open={confirming}
        title="Sign out?"
        message="You'll need to sign in again to install apps or manage your plan."
        confirmLabel="Sign out"
        onConfirm={() => {
          setConfirming(false);
          onSignOut();
        }}
        onCancel={() => setConfirming(false)}
      />
    </div>
  );
}
