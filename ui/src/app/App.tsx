import { AuthProvider, SignInScreen, useAuth } from '../features/session';
import { MainShell } from '../features/shell';
import './app.css';

function Root() {
  const { user, loading } = useAuth();
  if (loading) return <div className="loading-screen">Loading…</div>;
  return user ? <MainShell /> : <SignInScreen />;
}

export function App() {
  return (
    <AuthProvider>
      <Root />
    </AuthProvider>
  );
}
