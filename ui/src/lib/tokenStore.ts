// The signed-in user's session token: in memory for requests, in local storage
// under cv_token so that it survives restarts, and mirrored by the host into
// the shared sign-in file that installed apps read.
import { clearSharedAuth, saveSharedAuth } from './host';

const STORAGE_KEY = 'cv_token';

let current: string | null = null;
let claimed = 0;
let committed = 0;

// Reads the stored token into memory without calling the host; the session
// provider stores it again through setToken, which mirrors it. Runs once when
// this module is first imported, before any screen is drawn.
export function loadStoredToken(): void {
  const stored = localStorage.getItem(STORAGE_KEY);
  current = stored ? stored : null;
}
loadStoredToken();

export function getToken(): string | null {
  return current;
}

// Stores a token, or none (an empty text counts as none), in memory and local
// storage, and asks the host to mirror it without waiting; a failing mirror is
// ignored, since the page's session does not depend on it.
export function setToken(token: string | null | undefined): void {
  const value = token ? token : null;
  current = value;
  if (value) localStorage.setItem(STORAGE_KEY, value);
  else localStorage.removeItem(STORAGE_KEY);
  const mirror = value ? saveSharedAuth(value) : clearSharedAuth();
  mirror.catch(() => {});
}

// The guard for every way a token arrives or goes (restore, sign-in URL,
// password sign-in, sign-up, sign-out, a refused token). Each one claims a
// ticket when it starts and commits its outcome when it has one. A commit
// lands only when no ticket claimed later has committed before it: the newest
// arrival wins, a late answer for an older one is dropped, and a newer one
// that fails (and so never commits) leaves the older ones free to land.
export function claimTokenTicket(): number {
  claimed += 1;
  return claimed;
}

// Stores the token (none signs out) when the ticket may still land; tells
// whether it did. The same token again is not written or mirrored again.
export function commitToken(ticket: number, token: string | null): boolean {
  if (ticket <= committed) return false;
  committed = ticket;
  if ((token ? token : null) !== current) setToken(token);
  return true;
}
