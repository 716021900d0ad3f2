// The service's API: one request operation, one operation per endpoint, and
// the addresses of the service's two browser pages. (The launcher's public
// update files are read by features/updates.)
import { serviceBaseUrl } from './config';
import { getToken, setToken } from './tokenStore';
import type { AiUsage, AppRecord, AuthResult, Release, User } from './types';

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
  const token = getToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  for (const [name, value] of Object.entries(options.headers ?? {})) headers.set(name, value);

  const response = await fetch(serviceBaseUrl + path, {
    method: options.method ?? 'GET',
    body: options.body,
    headers,
    credentials: 'omit',
  });
  const record = parseRecord(await response.text());
  if (response.status < 200 || response.status > 299) {
    const error = record.error;
    const message = error !== undefined && error !== null ? String(error) : `Request failed (${response.status})`;
    throw new ApiError(message, response.status);
  }
  return record as T;
}

const post = (path: string, fields: Record<string, unknown>) =>
  apiRequest<AuthResult & ResponseRecord>(path, { method: 'POST', body: JSON.stringify(fields) });

// Both store the answer's token (none when the answer carries none) before
// handing back its user.
export async function login(email: string, password: string): Promise<User | null> {
  const result = await post('/api/auth/login', { email, password });
  setToken(typeof result.token === 'string' ? result.token : null);
  return result.user ?? null;
}

export async function register(email: string, password: string, name?: string): Promise<User | null> {
  const result = await post('/api/auth/register', { email, password, name });
  setToken(typeof result.token === 'string' ? result.token : null);
  return result.user ?? null;
}

export const fetchCurrentUser = () => apiRequest<{ user?: User | null } & ResponseRecord>('/api/auth/me');

export const fetchApps = () => apiRequest<{ apps?: AppRecord[] } & ResponseRecord>('/api/apps');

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
