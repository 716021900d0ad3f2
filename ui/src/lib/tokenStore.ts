// The signed-in user's session token: in memory for requests, in local storage
// under cv_token so that it survives restarts, and mirrored by the host into
// the shared sign-in file that installed apps read.
import { clearSharedAuth, saveSharedAuth } from './host';

const STORAGE_KEY = 'cv_token';

let current: string | null = null;
let generation = 0;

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
  generation += 1;
  if (value) localStorage.setItem(STORAGE_KEY, value);
  else localStorage.removeItem(STORAGE_KEY);
  const mirror = value ? saveSharedAuth(value) : clearSharedAuth();
  mirror.catch(() => {});
}

// Counts the calls of setToken. A check that started with one token compares
// this number before acting on its result, so that a result arriving after a
// newer token was stored (or the token was cleared) is dropped.
export function tokenGeneration(): number {
  return generation;
}
