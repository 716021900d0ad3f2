import { useRef, useState, type FormEvent } from 'react';

import { Brand } from '../../components/Brand';
import { TextButton } from '../../components/Button';
import { ErrorLine, TextField } from '../../components/TextField';
import { googleSignInUrl, login, register, resetPasswordUrl } from '../../lib/api';
import { failureMessage } from '../../lib/errors';
import { openUrl } from '../../lib/host';
import { isTooShort } from '../../lib/passwords';
import { useAuth } from './AuthProvider';
import { GoogleMark } from './GoogleMark';
import './signIn.css';

type Mode = 'signin' | 'signup';

// Opening the browser is best effort: the sign-in comes back later as a
// custom-scheme URL, and a browser that cannot be opened leaves nothing to do.
const openInBrowser = (url: string) => void openUrl(url).catch(() => {});

export function SignInScreen() {
  const { signIn } = useAuth();
  const [mode, setMode] = useState<Mode>('signin');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The disabled button stops a second click; this also stops a second submit
  // that arrives before the screen has been drawn again (two quick Enter keys).
  const sending = useRef(false);

  const signup = mode === 'signup';

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (sending.current) return;
    setError(null);
    if (signup) {
      if (isTooShort(password)) return setError('Password must be at least 8 characters.');
      if (password !== confirm) return setError("Passwords don't match.");
    }
    sending.current = true;
    setBusy(true);
    try {
      await signIn(() => (signup ? register(email, password) : login(email, password)));
    } catch (failure) {
      setError(failureMessage(failure, 'Something went wrong'));
    } finally {
      sending.current = false;
      setBusy(false);
    }
  }

  function switchMode() {
    setMode(signup ? 'signin' : 'signup');
    setError(null);
  }

  return (
    <div className="signin-screen">
      <div className="signin-column">
        <Brand className="signin-brand" />

        <div className="signin-card">
          <button type="button" className="google-button" onClick={() => openInBrowser(googleSignInUrl)}>
            <GoogleMark />
            {signup ? 'Sign up with Google' : 'Sign in with Google'}
          </button>

          <div className="signin-divider" aria-hidden="true">
            <span />
            or
            <span />
          </div>

          <form className="signin-form" onSubmit={submit}>
            <TextField label="Email" id="signin-email" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
            <TextField
              label="Password"
              id="signin-password"
              type="password"
              autoComplete={signup ? 'new-password' : 'current-password'}
              required
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
            {signup && (
              <TextField
                label="Confirm password"
                id="signin-confirm"
                type="password"
                autoComplete="new-password"
                required
                value={confirm}
                onChange={(e) => setConfirm(e.target.value)}
              />
            )}
            <ErrorLine message={error} />
            <button type="submit" className="button-primary signin-submit" disabled={busy}>
              {busy ? 'Please wait…' : signup ? 'Create account' : 'Sign in'}
            </button>
          </form>

          {!signup && (
            <TextButton className="signin-forgot" onClick={() => openInBrowser(resetPasswordUrl)}>
              Forgot password?
            </TextButton>
          )}
        </div>

        <p className="signin-switch">
          {signup ? 'Already have an account? ' : "Don't have an account? "}
          <TextButton className="signin-switch-link" onClick={switchMode}>
            {signup ? 'Sign in' : 'Sign up'}
          </TextButton>
        </p>
      </div>
    </div>
  );
}
