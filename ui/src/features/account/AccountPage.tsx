import { changePassword } from './api/changePassword';
import { AccountView } from './AccountView';

export interface AccountPageProps {
  email: string;
  onSignOut: () => void;
  onSignInAgain: () => void;
}

// The Account page of the shell: the signed-in user's e-mail, the password
// change and sign-out. Sign-out keeps the install records.
export function AccountPage({ email, onSignOut, onSignInAgain }: AccountPageProps) {
  return <AccountView email={email} changePassword={changePassword} onSignOut={onSignOut} onSignInAgain={onSignInAgain} />;
}
