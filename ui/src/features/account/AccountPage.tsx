import { changePassword } from './api/changePassword';
import { AccountView } from './AccountView';
import { DownloadsSection } from './DownloadsSection';
import type { DownloadLimitSetting } from './useDownloadLimit';

export interface AccountPageProps {
  email: string;
  onSignOut: () => void;
  onSignInAgain: () => void;
  // The shell's download speed limit (useDownloadLimit).
  downloadLimit: DownloadLimitSetting;
}

// The Account page of the shell: the signed-in user's e-mail, the password
// change, the downloads setting and sign-out. Sign-out keeps the install
// records and the downloads setting.
export function AccountPage({ email, onSignOut, onSignInAgain, downloadLimit }: AccountPageProps) {
  return (
    <AccountView
      email={email}
      changePassword={changePassword}
      onSignOut={onSignOut}
      onSignInAgain={onSignInAgain}
      downloads={<DownloadsSection setting={downloadLimit} />}
    />
  );
}
