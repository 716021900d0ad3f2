import { vi } from 'vitest';

// Answers fetch() by URL suffix; a missing route is a network failure.
export function stubFetch(routes: Record<string, () => Response | Promise<Response>>) {
  const fetchMock = vi.fn(async (input: RequestInfo | URL) => {
    const url = String(input);
    const route = Object.keys(routes).find((suffix) => url.endsWith(suffix));
    if (!route) throw new TypeError('Load failed');
    return routes[route]!();
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

export const json = (body: unknown, status = 200) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status });
