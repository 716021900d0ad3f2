// The Account page: the user's e-mail, the password change and sign-out.
export { AccountPage } from './AccountPage';
