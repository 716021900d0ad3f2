// The service's HTTPS JSON client: one request operation, its errors, and a
// way to watch every answer. Each endpoint is called from the feature that
// owns its data, in that feature's api/ folder (features/<name>/api/); the
// launcher's public update files are read by features/updates/api.
import { serviceBaseUrl } from './config';
import { getToken } from './tokenStore';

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
  // Gives up after this many milliseconds without an answer: a network that
  // swallows packets would otherwise keep the caller waiting for minutes.
  timeoutMs?: number;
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

// A request that got no answer at all, told apart from a refusal by its type
// (the page then works from what it kept, instead of showing an error).
export class UnreachableError extends Error {
  constructor(detail: string) {
    super(detail ? `${UNREACHABLE} (${detail})` : UNREACHABLE);
    this.name = 'UnreachableError';
  }
}

const failureDetail = (failure: unknown) => (failure instanceof Error ? failure.message.trim() : '');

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

  const abort = new AbortController();
  let timedOut = false;
  const timer =
    options.timeoutMs === undefined
      ? undefined
      : setTimeout(() => {
          timedOut = true;
          abort.abort();
        }, options.timeoutMs);
  let response: Response;
  let text: string;
  try {
    response = await fetch(serviceBaseUrl + path, {
      method: options.method ?? 'GET',
      body: options.body,
      headers,
      credentials: 'omit',
      signal: abort.signal,
    });
    text = await response.text();
  } catch (failure) {
    const seconds = Math.round((options.timeoutMs ?? 0) / 1000);
    throw new UnreachableError(timedOut ? `No answer within ${seconds} seconds` : failureDetail(failure));
  } finally {
    clearTimeout(timer);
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
