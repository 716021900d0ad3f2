import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { installStandinHost, type StandinControl } from '../test/standinHost';

// A real loopback server that answers each request with the status and body
// named by the test, and remembers what it received.
interface Received {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}
let server: Server;
let next: { status: number; body: string } = { status: 200, body: '{}' };
let received: Received[] = [];
let api: typeof import('./api');
let tokens: typeof import('./tokenStore');
let host: StandinControl;

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (c: Buffer) => (body += c.toString()));
    req.on('end', () => {
      received.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body });
      res.writeHead(next.status, { 'Content-Type': 'application/json' });
      res.end(next.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  vi.stubEnv('VITE_SERVICE_BASE_URL', `http://127.0.0.1:${(server.address() as AddressInfo).port}`);
  vi.resetModules();
  api = await import('./api');
  tokens = await import('./tokenStore');
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

beforeEach(() => {
  host = installStandinHost(window);
  received = [];
  next = { status: 200, body: '{}' };
  tokens.setToken(null);
});

const answer = (status: number, body: string) => (next = { status, body });

async function outcome(promise: Promise<unknown>): Promise<{ ok: unknown } | { message: string }> {
  try {
    return { ok: await promise };
  } catch (e) {
    return { message: (e as Error).message };
  }
}

describe('apiRequest', () => {
  it.each([
    [200, '{"apps":[]}', { ok: { apps: [] } }],
    [200, '', { ok: {} }],
    [200, '<html>oops</html>', { ok: {} }],
    [200, 'null', { ok: {} }],
    [201, '{"a":1}', { ok: { a: 1 } }],
    [299, '{"a":2}', { ok: { a: 2 } }],
    [400, '{"error":"Invalid email or password"}', { message: 'Invalid email or password' }],
    [401, '{"error":""}', { message: '' }],
    [409, '{"error":null}', { message: 'Request failed (409)' }],
    [404, '{"message":"nope"}', { message: 'Request failed (404)' }],
    [503, 'Service Unavailable', { message: 'Request failed (503)' }],
    [500, '', { message: 'Request failed (500)' }],
    [302, '{"error":"moved"}', { message: 'moved' }],
  ])('status %i with body %j', async (status, body, expected) => {
    answer(status, body);
    expect(await outcome(api.apiRequest('/x'))).toEqual(expected);
  });

  it('sends JSON content type always and the bearer token only when one is held', async () => {
    await api.apiRequest('/api/apps');
    tokens.setToken('tok-1');
    await api.apiRequest('/api/apps', { headers: { 'content-type': 'text/plain', 'X-Extra': 'yes' } });
    const [first, second] = received;
    expect(first?.method).toBe('GET');
    expect(first?.headers['content-type']).toBe('application/json');
    expect(first?.headers).not.toHaveProperty('authorization');
    expect(second?.headers['authorization']).toBe('Bearer tok-1');
    expect(second?.headers['content-type']).toBe('text/plain');
    expect(second?.headers['x-extra']).toBe('yes');
  });

  it('fails with a plain sentence, then the engine\u2019s own words, when nothing answers', async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    vi.stubEnv('VITE_SERVICE_BASE_URL', `http://127.0.0.1:${port}`);
    vi.resetModules();
    const offline = await import('./api');
    const result = await outcome(offline.apiRequest('/x'));
    expect(result).toHaveProperty('message');
    // Node's fetch words it "fetch failed"; web views each have their own.
    expect((result as { message: string }).message).toBe('The Corvane service could not be reached. (fetch failed)');
  });
});

describe('token store', () => {
  it('mirrors every change to the host without waiting, and ignores a failing mirror', async () => {
    host.fail('save_shared_auth', 'disk full');
    tokens.setToken('a');
    expect(tokens.getToken()).toBe('a');
    host.fail('save_shared_auth', null);
    tokens.setToken('');
    tokens.setToken('b');
    const mirrored = host.calls.filter((c) => c.cmd.endsWith('shared_auth')).slice(-3);
    expect(mirrored).toEqual([
      { cmd: 'save_shared_auth', args: { token: 'a' } },
      { cmd: 'clear_shared_auth', args: {} },
      { cmd: 'save_shared_auth', args: { token: 'b' } },
    ]);
    expect(localStorage.getItem('cv_token')).toBe('b');
  });

  it('loads the stored token without calling the host', () => {
    localStorage.setItem('cv_token', 'stored');
    const before = host.calls.length;
    tokens.loadStoredToken();
    expect(tokens.getToken()).toBe('stored');
    localStorage.setItem('cv_token', '');
    tokens.loadStoredToken();
    expect(tokens.getToken()).toBeNull();
    expect(host.calls.length).toBe(before);
  });
});
