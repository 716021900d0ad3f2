// A browser sign-in that this launcher started and that has not come back
// yet. While one is pending, the sign-in link that ends it is taken without a
// question; any other link is asked about first, since a link can come from
// anywhere (a web page opening corvane://auth is enough). It is kept in local
// storage under cv_sign_in_pending, as the time it lapses, so that it also
// holds when the link starts a fresh launcher after this one was closed.
const STORAGE_KEY = 'cv_sign_in_pending';

// How long the browser sign-in may take: long enough to pick an account and
// pass a second factor, short enough that a forgotten one does not leave the
// door open for the rest of the day.
export const PENDING_SIGN_IN_MS = 10 * 60 * 1000;

export function markSignInPending(now = Date.now()): void {
  localStorage.setItem(STORAGE_KEY, String(now + PENDING_SIGN_IN_MS));
}

export function clearSignInPending(): void {
  localStorage.removeItem(STORAGE_KEY);
}

// Whether a browser sign-in is pending now; one that has lapsed is forgotten.
// A time further ahead than one full wait (a clock set back, an edited entry)
// does not count.
export function signInPending(now = Date.now()): boolean {
  const text = localStorage.getItem(STORAGE_KEY);
  if (text === null) return false;
  const until = Number(text);
  const pending = Number.isFinite(until) && until > now && until - now <= PENDING_SIGN_IN_MS;
  if (!pending) clearSignInPending();
  return pending;
}
