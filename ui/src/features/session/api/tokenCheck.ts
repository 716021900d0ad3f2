// Asking the service about a token. Only a 401 says that the token is not
// valid; a network failure or any other status (a 5xx, say) says nothing
// about it, and the session is kept.
import { ApiError, apiRequest } from '../../../lib/api';
import { readUser } from '../../../lib/records';
import type { User } from '../../../lib/types';

export type TokenCheck = { kind: 'valid'; user: User | null } | { kind: 'refused' } | { kind: 'unanswered' };

// The user the token belongs to (the held one, or the one given); null when
// the answer names none that the page can read.
export async function fetchCurrentUser(token?: string, timeoutMs?: number): Promise<User | null> {
  const answer = await apiRequest('/api/auth/me', { token, timeoutMs });
  return readUser(answer.user);
}

export const refusesToken = (status: number) => status === 401;

// `timeoutMs` bounds the wait: no answer in time says nothing about the token.
export async function checkToken(token: string, timeoutMs?: number): Promise<TokenCheck> {
  try {
    return { kind: 'valid', user: await fetchCurrentUser(token, timeoutMs) };
  } catch (failure) {
    return failure instanceof ApiError && refusesToken(failure.status) ? { kind: 'refused' } : { kind: 'unanswered' };
  }
}
