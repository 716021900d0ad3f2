import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import type { User } from '../../lib/types';
import { pointPageAt, startLoopback } from '../../test/loopback';
import { installStandinHost, type StandinControl } from '../../test/standinHost';

// The service accepts tokens that contain "good" and answers with a user named
// after the token; a token that contains "slow" is answered after 80 ms.
let service: Awaited<ReturnType<typeof startLoopback>>;
let authUrls: typeof import('./authUrls');
let tokens: typeof import('../../lib/tokenStore');
let host: StandinControl;

beforeAll(async () => {
  service = await startLoopback((req, res) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    setTimeout(
      () => {
        const good = token.includes('good');
        res.writeHead(good ? 200 : 401, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(good ? { user: { email: `${token}@test` } } : { error: 'Not signed in' }));
      },
      token.includes('slow') ? 80 : 0,
    );
  });
  pointPageAt(service.url);
  authUrls = await import('./authUrls');
  tokens = await import('../../lib/tokenStore');
});
afterAll(() => service.close());

let user: User | null;
const onUser = (u: User | null) => (user = u);
const savedTokens = () => host.calls.filter((c) => c.cmd === 'save_shared_auth').map((c) => c.args.token);

beforeEach(() => {
  host = installStandinHost(window);
  tokens.setToken('old');
  host.calls.length = 0;
  user = { email: 'before@test' };
});

describe('handleAuthUrls', () => {
  it.each<[string, string[] | null, string[], string | null, string]>([
    ['a sign-in URL', ['corvane://auth?token=good1'], ['good1'], 'good1', 'good1@test'],
    ['no token parameter', ['corvane://auth'], [], 'old', 'before@test'],
    ['an empty token', ['corvane://auth?token=&x=1'], [], 'old', 'before@test'],
    ['a token after #', ['corvane://auth#token=good1'], [], 'old', 'before@test'],
    ['another beginning', ['https://corvane.dev/auth?token=good1', 'corvane://other?token=good1'], [], 'old', 'before@test'],
    ['other parameters, escapes and a plus sign', ['corvane://auth?a=1&token=good%2Fx%20y+z&b=2'], ['good/x y+z'], 'good/x y+z', 'good/x y+z@test'],
    ['two token parameters', ['corvane://auth?token=good1&token=good2'], ['good1'], 'good1', 'good1@test'],
    ['two URLs, in order', ['corvane://auth?token=good1', 'corvane://auth?token=good2'], ['good1', 'good2'], 'good2', 'good2@test'],
    ['a token the service refuses', ['corvane://auth?token=bad'], ['bad'], null, 'before@test'],
    ['a malformed escape drops the rest', ['corvane://auth?token=good1', 'corvane://auth?token=%E0%A4%A', 'corvane://auth?token=good2'], ['good1'], 'good1', 'good1@test'],
    ['no list', null, [], 'old', 'before@test'],
  ])('%s', async (_name, urls, saved, token, email) => {
    await authUrls.handleAuthUrls(urls, onUser);
    expect(savedTokens()).toEqual(saved);
    expect(tokens.getToken()).toBe(token);
    expect(localStorage.getItem('cv_token')).toBe(token);
    expect(user?.email).toBe(email);
  });
});

describe('overlapping validations', () => {
  it('a late answer for an older token neither replaces the newer user nor clears the newer token', async () => {
    const slowGood = authUrls.storeAndValidate('slow-good-A', onUser);
    const slowBad = authUrls.handleAuthUrls(['corvane://auth?token=slow-bad'], onUser);
    await authUrls.handleAuthUrls(['corvane://auth?token=good-B'], onUser);
    await Promise.all([slowGood, slowBad]);
    expect(tokens.getToken()).toBe('good-B');
    expect(user?.email).toBe('good-B@test');
    expect(host.calls.some((c) => c.cmd === 'clear_shared_auth')).toBe(false);
  });

  it('a late answer after sign-out does not sign the user back in', async () => {
    const pending = authUrls.storeAndValidate('slow-good-A', onUser);
    tokens.setToken(null);
    user = null;
    await pending;
    expect(user).toBeNull();
    expect(tokens.getToken()).toBeNull();
  });
});
