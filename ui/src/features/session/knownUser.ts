// The last user the service confirmed, kept under cv_user so that a start
// without the service (offline, or the service failing) still shows whose
// session this is.
import { readUser } from '../../lib/records';
import type { User } from '../../lib/types';

const STORAGE_KEY = 'cv_user';

export function rememberUser(user: User): void {
  localStorage.setItem(STORAGE_KEY, JSON.stringify({ email: user.email }));
}

export function forgetUser(): void {
  localStorage.removeItem(STORAGE_KEY);
}

// The remembered user, or one without an e-mail when none was kept.
export function knownUser(): User {
  try {
    return readUser(JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null')) ?? { email: '' };
  } catch {
    return { email: '' };
  }
}
