import { changePassword } from '../../lib/api';
import { useAuth } from '../session';
import { AccountView } from './AccountView';

// The Account page of the shell: the signed-in user's e-mail, the password
// change and sign-out. Sign-out keeps the install records.
export function AccountPage() {
  const { user, logout } = useAuth();
  return <AccountView email={user?.email ?? ''} changePassword={changePassword} onSignOut={logout} />;
}
