import { apiRequest, type ResponseRecord } from '../../../lib/api';
import { readUser } from '../../../lib/records';
import type { User } from '../../../lib/types';

// What a sign-in or sign-up answers. Neither stores the token: the session
// does that, through the token guard, so that the newest sign-in wins.
export interface SignInAnswer {
  token: string | null;
  user: User | null;
}

const post = (path: string, fields: Record<string, unknown>) =>
  apiRequest(path, { method: 'POST', body: JSON.stringify(fields) });

const readSignIn = (answer: ResponseRecord): SignInAnswer => ({
  token: typeof answer.token === 'string' && answer.token !== '' ? answer.token : null,
  user: readUser(answer.user),
});

export const login = async (email: string, password: string) => readSignIn(await post('/api/auth/login', { email, password }));

export const register = async (email: string, password: string, name?: string) =>
  readSignIn(await post('/api/auth/register', { email, password, name }));
