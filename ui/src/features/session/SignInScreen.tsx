import { useId, useRef, useState, type FormEvent } from 'react';

import { Brand } from '../../components/Brand';
import { useFocusOnArrival } from '../../components/useFocusOnArrival';
import { TextButton } from '../../components/Button';
import { ErrorLine, TextField } from '../../components/TextField';
import { failureMessage } from '../../lib/errors';
import { isTooShort } from '../../lib/passwords';
import { googleSignInUrl, openInBrowser, resetPasswordUrl } from './api/browserPages';
import { login, register } from './api/signIn';
import { useAuth } from './AuthProvider';
import { GoogleMark } from './GoogleMark';
import { markSignInPending } from './pendingSignIn';
import './signIn.css';

type Mode = 'signin' | 'signup';
// Which fields an error line speaks about: they are marked invalid.
type ErrorFields = 'password' | 'confirm' | 'none';

export function SignInScreen() {
  const { signIn, sessionEnded, dismissSessionEnded } = useAuth();
  const [mode, setMode] = useState<Mode>('signin');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [errorFields, setErrorFields] = useState<ErrorFields>('none');
  const errorId = useId();
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnArrival(heading);
  const [busy, setBusy] = useState(false);
  // The disabled button stops a second click; this also stops a second submit
  // that arrives before the screen has been drawn again (two quick Enter keys).
  const sending = useRef(false);

  const signup = mode === 'signup';

  const showError = (message: string | null, fields: ErrorFields = 'none') => {
    setError(message);
    setErrorFields(fields);
  };
  // Every field is described by the error line while there is one.
  const describedBy = error ? errorId : undefined;
  const invalid = (field: Exclude<ErrorFields, 'none'>) =>
    error && (errorFields === field || (errorFields === 'password' && field === 'confirm')) ? true : undefined;

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (sending.current) return;
    dismissSessionEnded();
    showError(null);
    if (signup) {
      if (isTooShort(password)) return showError('Password must be at least 8 characters.', 'password');
      if (password !== confirm) return showError("Passwords don't match.", 'confirm');
    }
    sending.current = true;
    setBusy(true);
    try {
      await signIn(() => (signup ? register(email, password) : login(email, password)));
    } catch (failure) {
      showError(failureMessage(failure, 'Something went wrong'));
    } finally {
      sending.current = false;
      setBusy(false);
    }
  }

  // The sign-in link that the browser sends back is taken without a question
  // while this sign-in is pending.
  function startBrowserSignIn() {
    markSignInPending();
    openInBrowser(googleSignInUrl);
  }

  function switchMode() {
    setMode(signup ? 'signin' : 'signup');
    showError(null);
    dismissSessionEnded();
  }

  return (
    <main className="signin-screen">
      <div className="signin-column">
        <Brand className="signin-brand" />
        <h1 ref={heading} className="visually-hidden" tabIndex={-1}>
          {signup ? 'Create your Corvane account' : 'Sign in to Corvane'}
        </h1>

        <div className="signin-card">
          {sessionEnded && !signup && (
            <p className="signin-notice" role="alert">
              Your session has ended. Sign in again.
            </p>
          )}
          <button type="button" className="google-button" onClick={startBrowserSignIn}>
            <GoogleMark />
            {signup ? 'Sign up with Google' : 'Sign in with Google'}
          </button>

          <div className="signin-divider" aria-hidden="true">
            <span />
            or
            <span />
          </div>

          <form className="signin-form" onSubmit={submit}>
            <TextField label="Email" id="signin-email" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value)} aria-describedby={describedBy} />
            <TextField
              label="Password"
              id="signin-password"
              type="password"
              autoComplete={signup ? 'new-password' : 'current-password'}
              required
              aria-describedby={describedBy}
              aria-invalid={invalid('password')}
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
                aria-describedby={describedBy}
                aria-invalid={invalid('confirm')}
                value={confirm}
                onChange={(e) => setConfirm(e.target.value)}
              />
            )}
            <ErrorLine id={errorId} message={error} />
            {/* Stays focusable while it waits, so that the focus is not lost. */}
            <button type="submit" className="button-primary signin-submit" aria-disabled={busy || undefined}>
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
    </main>
  );
}
