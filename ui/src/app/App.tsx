import { ErrorBoundary } from '../components/ErrorBoundary';
import { FailureNotice } from '../components/FailureNotice';
import { AuthProvider, SignInScreen, useAuth } from '../features/session';
import { MainShell } from './shell/MainShell';
import './app.css';

function Root() {
  const { user, loading, signOut } = useAuth();
  if (loading) {
    return (
      <main className="loading-screen">
        <h1 className="visually-hidden">Corvane</h1>
        <p role="status">Loading…</p>
      </main>
    );
  }
  // Whatever fails to draw, sign-out stays within reach; a change of user
  // draws the window afresh.
  return (
    <ErrorBoundary
      resetKey={user}
      fallback={(retry) => (
        <main className="failure-screen">
          <div>
            <h1 className="visually-hidden">Corvane</h1>
            <FailureNotice text="Corvane could not show this screen." onRetry={retry} onSignOut={user ? signOut : undefined} />
          </div>
        </main>
      )}
    >
      {user ? <MainShell /> : <SignInScreen />}
    </ErrorBoundary>
  );
}

export function App() {
  return (
    <AuthProvider>
      <Root />
    </AuthProvider>
  );
}
