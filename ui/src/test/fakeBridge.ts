import { vi } from 'vitest';

type Handler = (args: Record<string, unknown>) => unknown;

// A stand-in for the bridge object the host injects: each command answers
// through a handler; a command without one rejects with a plain text, as the
// host does. emit() delivers an event to the page's subscribers.
export function installFakeBridge(handlers: Record<string, Handler> = {}) {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return handler(args);
  });
  const unlisten = vi.fn();
  window.__CORVANE__ = {
    invoke,
    listen: async (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        unlisten(event);
        set.delete(handler);
      };
    },
  };
  return {
    invoke,
    unlisten,
    handlers,
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

// Answers fetch() by URL suffix; a missing route is a network failure.
export function stubFetch(routes: Record<string, () => Response | Promise<Response>>) {
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    void init;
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
