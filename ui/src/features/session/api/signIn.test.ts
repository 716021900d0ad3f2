import { afterAll, beforeAll, beforeEach, expect, it } from 'vitest';

import { pointPageAt, startRecorder } from '../../../test/loopback';
import { installStandinHost } from '../../../test/standinHost';

let service: Awaited<ReturnType<typeof startRecorder>>;
let signIn: typeof import('./signIn');
let tokens: typeof import('../../../lib/tokenStore');

beforeAll(async () => {
  service = await startRecorder();
  pointPageAt(service.url);
  signIn = await import('./signIn');
  tokens = await import('../../../lib/tokenStore');
});
afterAll(() => service.close());
beforeEach(() => {
  installStandinHost(window);
  service.received.length = 0;
  service.answer(200, '{}');
});

it('sign-up sends the documented request', async () => {
  await signIn.register('a@b.co', 'password1');
  expect(service.received.map((r) => [r.method, r.url, r.body])).toEqual([
    ['POST', '/api/auth/register', '{"email":"a@b.co","password":"password1"}'],
  ]);
});

it('login reads the answer without storing it; a missing token or user reads as none', async () => {
  tokens.setToken('kept');
  service.answer(200, '{"token":"t-9","user":{"email":"a@b.co"}}');
  expect(await signIn.login('a@b.co', 'pw')).toEqual({ token: 't-9', user: { email: 'a@b.co' } });
  service.answer(200, '{"token":"","user":{"email":7}}');
  expect(await signIn.login('a@b.co', 'pw')).toEqual({ token: null, user: null });
  service.answer(401, '{"error":"Invalid email or password"}');
  await expect(signIn.login('a@b.co', 'bad')).rejects.toThrow('Invalid email or password');
  expect(tokens.getToken()).toBe('kept');
});
