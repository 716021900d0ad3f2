// The service's API: one request operation, one operation per endpoint, and
// the addresses of the service's two browser pages. (The launcher's public
// update files are read by features/updates.)
import { serviceBaseUrl } from './config';
import { readUser } from './records';
import { getToken } from './tokenStore';
import type { AiUsage, Release, User } from './types';

export class ApiError extends Error {
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}

export interface RequestOptions {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  // The token to send in place of the one held (to check a token before it
  // is stored).
  token?: string;
}

// What the service answered to a request: its status, and the token the
// request carried (null when none). A network failure reports no answer.
export interface ServiceAnswer {
  status: number;
  token: string | null;
}

const answerWatchers = new Set<(answer: ServiceAnswer) => void>();

// Tells the watcher about every answer from the service, until the returned
// function is called. The session uses it to learn that the service is
// reachable again; a refusal here never ends a session.
export function watchAnswers(watcher: (answer: ServiceAnswer) => void): () => void {
  answerWatchers.add(watcher);
  return () => answerWatchers.delete(watcher);
}

// Each web view words a failed connection its own way ("Failed to fetch",
// "Load failed", …), so a plain sentence comes first and the engine's words
// follow for whoever needs the detail.
export const UNREACHABLE = 'The Corvane service could not be reached.';

function unreachableText(failure: unknown): string {
  const detail = failure instanceof Error ? failure.message.trim() : '';
  return detail ? `${UNREACHABLE} (${detail})` : UNREACHABLE;
}

export type ResponseRecord = Record<string, unknown>;

// An empty or non-JSON body reads as an empty record. So does JSON that is not
// an object at all (null, a number, a text): callers read fields from the
// record, and a field of null would throw where a missing field is expected.
function parseRecord(text: string): ResponseRecord {
  if (text === '') return {};
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null ? (value as ResponseRecord) : {};
  } catch {
    return {};
  }
}

export async function apiRequest<T = ResponseRecord>(path: string, options: RequestOptions = {}): Promise<T> {
  // Headers replace one another by name regardless of letter case, in this
  // order: the JSON content type, the bearer token when one is held, then the
  // caller's own.
  const headers = new Headers();
  headers.set('Content-Type', 'application/json');
  const token = options.token ?? getToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  for (const [name, value] of Object.entries(options.headers ?? {})) headers.set(name, value);

  let response: Response;
  let text: string;
  try {
    response = await fetch(serviceBaseUrl + path, {
      method: options.method ?? 'GET',
      body: options.body,
      headers,
      credentials: 'omit',
    });
    text = await response.text();
  } catch (failure) {
    throw new Error(unreachableText(failure));
  }
  const record = parseRecord(text);
  for (const watcher of [...answerWatchers]) watcher({ status: response.status, token: token || null });
  if (response.status < 200 || response.status > 299) {
    const error = record.error;
    const message = error !== undefined && error !== null ? String(error) : `Request failed (${response.status})`;
    throw new ApiError(message, response.status);
  }
  return record as T;
}

const post = (path: string, fields: Record<string, unknown>) =>
  apiRequest(path, { method: 'POST', body: JSON.stringify(fields) });

// What a sign-in or sign-up answers. Neither stores the token: the session
// does that, through the token guard, so that the newest sign-in wins.
export interface SignInAnswer {
  token: string | null;
  user: User | null;
}

const readSignIn = (answer: ResponseRecord): SignInAnswer => ({
  token: typeof answer.token === 'string' && answer.token !== '' ? answer.token : null,
  user: readUser(answer.user),
});

export const login = async (email: string, password: string) => readSignIn(await post('/api/auth/login', { email, password }));

export const register = async (email: string, password: string, name?: string) =>
  readSignIn(await post('/api/auth/register', { email, password, name }));

// The user the token belongs to (the held one, or the one given); null when
// the answer names none that the page can read.
export async function fetchCurrentUser(token?: string): Promise<User | null> {
  const answer = await apiRequest('/api/auth/me', { token });
  return readUser(answer.user);
}

export const fetchApps = () => apiRequest('/api/apps');

// The slug is a URL-safe catalogue identifier and goes into the path as it is.
export const fetchLatestRelease = (slug: string, platform = 'WINDOWS', channel = 'STABLE') =>
  apiRequest<Release>(`/api/apps/${slug}/latest?platform=${platform}&channel=${channel}`);

export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await apiRequest('/api/account/password', {
    method: 'POST',
    body: JSON.stringify({ currentPassword, newPassword }),
  });
}

export const fetchAiUsage = () => apiRequest<AiUsage>('/api/me/ai');

// Pages of the service that the launcher opens in the default browser.
export const googleSignInUrl = `${serviceBaseUrl}/api/auth/google?mode=launcher`;
export const resetPasswordUrl = `${serviceBaseUrl}/reset-password`;
