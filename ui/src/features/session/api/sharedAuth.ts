import { clearSharedAuth } from '../../../lib/host';

// Removes the shared sign-in file. A launcher that starts with no stored
// session calls it, so that installed apps are not left signed in to an
// account the launcher itself has lost (its web storage wiped, say). Resolves
// either way: a file that cannot be removed must not hold up the start.
export const clearLeftSharedAuth = (): Promise<void> =>
  clearSharedAuth().then(
    () => {},
    () => {},
  );
