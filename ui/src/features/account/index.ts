// The Account page: the user's e-mail, the password change, the downloads
// setting and sign-out; and the download speed limit the shell keeps sent to
// the host.
export { AccountPage } from './AccountPage';
export { useDownloadLimit } from './useDownloadLimit';
export type { DownloadLimitSetting } from './useDownloadLimit';
