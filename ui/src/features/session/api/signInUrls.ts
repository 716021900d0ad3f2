import { getCurrentUrls, listen, URL_RECEIVED } from '../../../lib/host';

// The custom-scheme URLs the launcher was started with (null when none).
export { getCurrentUrls };

// URLs handed over later by a second launch; resolves once the subscription is
// in place, with the function that ends it.
export const listenForUrls = (handler: (urls: string[]) => void) => listen<string[]>(URL_RECEIVED, handler);
