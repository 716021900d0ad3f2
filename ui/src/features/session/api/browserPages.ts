import { serviceBaseUrl } from '../../../lib/config';
import { openUrl } from '../../../lib/host';

// Pages of the service that the sign-in screen opens in the default browser.
export const googleSignInUrl = `${serviceBaseUrl}/api/auth/google?mode=launcher`;
export const resetPasswordUrl = `${serviceBaseUrl}/reset-password`;

// Opening the browser is best effort: the sign-in comes back later as a
// custom-scheme URL, and a browser that cannot be opened leaves nothing to do.
export const openInBrowser = (url: string) => void openUrl(url).catch(() => {});
