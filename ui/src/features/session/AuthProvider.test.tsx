import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { pointPageAt, startLoopback } from '../../test/loopback';
import { installStandinHost, type StandinControl } from '../../test/standinHost';

// The service accepts tokens that contain "good" and names the user after the
// token; "down" tokens get a 503, "gone" tokens a dropped connection, any
// other a 401. "slow" answers wait 80 ms. `outage` answers every request with
// a 503; a password sign-in answers after `loginDelayMs` with token "good-pw".
let outage = false;
let loginDelayMs = 0;
let service: Awaited<ReturnType<typeof startLoopback>>;
let session: typeof import('./index');
let api: typeof import('../../lib/api');
let signInApi: typeof import('./api/signIn');
let tokens: typeof import('../../lib/tokenStore');
let host: StandinControl;

beforeAll(async () => {
  service = await startLoopback((req, res) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    const answer = (status: number, body: unknown) => {
      res.writeHead(status, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end(JSON.stringify(body));
    };
    if (outage) return answer(503, { error: 'Service unavailable' });
    if (req.url === '/api/auth/login') {
      return void setTimeout(() => answer(200, { token: 'good-pw', user: { email: 'good-pw@test' } }), loginDelayMs);
    }
    if (req.url === '/api/apps') return answer(200, { apps: [] });
    if (token.includes('gone')) return req.socket.destroy();
    setTimeout(
      () => {
        if (token.includes('good')) answer(200, { user: { email: `${token}@test` } });
        else if (token.includes('down')) answer(503, { error: 'Service unavailable' });
        else answer(401, { error: 'Not signed in' });
      },
      token.includes('slow') ? 80 : 0,
    );
  });
  pointPageAt(service.url);
  session = await import('./index');
  api = await import('../../lib/api');
  signInApi = await import('./api/signIn');
  tokens = await import('../../lib/tokenStore');
});
afterAll(() => service.close());

beforeEach(() => {
  outage = false;
  loginDelayMs = 0;
});

let auth: ReturnType<typeof import('./index').useAuth>;
function Probe() {
  auth = session.useAuth();
  return <output aria-label="user">{auth.loading ? 'loading' : (auth.user?.email ?? 'none')}</output>;
}

async function start(storage: Record<string, string>, currentUrls: string[] | null = null) {
  host = installStandinHost(window, { currentUrls });
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  tokens.loadStoredToken();
  render(
    <session.AuthProvider>
      <Probe />
    </session.AuthProvider>,
  );
  await waitFor(() => expect(shown()).not.toBe('loading'));
  await waitFor(() => expect(host.listening()).toContain('url-received'));
}

const shown = () => screen.getByLabelText('user').textContent;
const pendingFor = (ms: number) => ({ cv_sign_in_pending: String(Date.now() + ms) });
const pending = pendingFor(60_000);
const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));
const question = () => screen.queryByRole('dialog');
const sharedAuthCalls = () => host.calls.filter((c) => c.cmd.endsWith('shared_auth')).map((c) => c.cmd);
const cleared = () => host.calls.some((c) => c.cmd === 'clear_shared_auth');
const known = JSON.stringify({ email: 'known@test' });

describe('restoring the stored session', () => {
  it.each<[string, string, string, string | null]>([
    ['accepted', 'good-a', 'good-a@test', 'good-a'],
    ['refused (401)', 'bad-a', 'none', null],
    ['answered 503', 'down-a', 'known@test', 'down-a'],
    ['dropped connection', 'gone-a', 'known@test', 'gone-a'],
  ])('%s', async (_name, token, user, kept) => {
    await start({ cv_token: token, cv_user: known });
    expect(shown()).toBe(user);
    expect(tokens.getToken()).toBe(kept);
    expect(localStorage.getItem('cv_token')).toBe(kept);
    expect(cleared()).toBe(kept === null);
    expect(host.sharedAuth).toBe(kept);
  });

  it('a session kept through an outage is confirmed by the next answer; a later 401 is only that request\u2019s error', async () => {
    outage = true;
    await start({ cv_token: 'good-b' });
    // Nothing was known about the user; the session stands without an e-mail.
    expect(shown()).toBe('');
    outage = false;
    await act(() => api.apiRequest('/api/apps'));
    await waitFor(() => expect(shown()).toBe('good-b@test'));
    expect(JSON.parse(localStorage.getItem('cv_user')!)).toEqual({ email: 'good-b@test' });

    tokens.setToken('revoked');
    await expect(act(() => api.apiRequest('/api/me/ai'))).rejects.toThrow('Not signed in');
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(shown()).toBe('good-b@test');
    expect(tokens.getToken()).toBe('revoked');
    expect(cleared()).toBe(false);
    expect(auth.sessionEnded).toBe(false);
  });

  it('says the session ended when the check at start is refused, until dismissed', async () => {
    await start({ cv_token: 'bad-d', cv_user: known });
    expect(shown()).toBe('none');
    expect(auth.sessionEnded).toBe(true);
    act(() => auth.dismissSessionEnded());
    expect(auth.sessionEnded).toBe(false);
  });

  it('a session kept through an outage and refused by the check that follows ends with the notice', async () => {
    outage = true;
    await start({ cv_token: 'bad-e', cv_user: known });
    expect(shown()).toBe('known@test');
    expect(auth.sessionEnded).toBe(false);
    outage = false;
    await act(() => api.apiRequest('/api/apps'));
    await waitFor(() => expect(shown()).toBe('none'));
    expect(auth.sessionEnded).toBe(true);
    expect(cleared()).toBe(true);
  });
});

describe('the newest token wins', () => {
  it('a password sign-in that answers after a URL sign-in does not replace it', async () => {
    await start(pending);
    loginDelayMs = 150;
    let password: Promise<void> = Promise.resolve();
    act(() => {
      password = auth.signIn(() => signInApi.login('a@test', 'password1'));
    });
    act(() => host.emit('url-received', ['corvane://auth?token=good-url']));
    await waitFor(() => expect(shown()).toBe('good-url@test'));
    await act(() => password);
    expect(shown()).toBe('good-url@test');
    expect(tokens.getToken()).toBe('good-url');
    expect(host.sharedAuth).toBe('good-url');
  });

  it('a sign-in URL that fails, for any reason, leaves a working session alone', async () => {
    await start({ cv_token: 'good-c' });
    act(() => host.emit('url-received', ['corvane://auth?token=bad', 'corvane://auth?token=down', 'corvane://auth?token=gone']));
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(shown()).toBe('good-c@test');
    expect(tokens.getToken()).toBe('good-c');
    expect(cleared()).toBe(false);
  });

  it('a late answer neither replaces a newer sign-in nor outlives a sign-out', async () => {
    await start({ cv_token: 'slow-good-a' }, ['corvane://auth?token=good-b']);
    const dialog = await screen.findByRole('dialog', { name: 'Sign in as good-b@test?' });
    act(() => within(dialog).getByRole('button', { name: 'Sign in' }).click());
    await waitFor(() => expect(shown()).toBe('good-b@test'));
    await wait(150);
    expect(shown()).toBe('good-b@test');
    expect(tokens.getToken()).toBe('good-b');

    localStorage.setItem('cv_sign_in_pending', String(Date.now() + 60_000));
    act(() => host.emit('url-received', ['corvane://auth?token=slow-good-c']));
    act(() => auth.signOut());
    await wait(150);
    expect(shown()).toBe('none');
    expect(tokens.getToken()).toBeNull();
    expect(question()).toBeNull();
  });
});

describe('a sign-in link is taken without a question only when it ends a pending browser sign-in', () => {
  // [case, storage at start, the dialog's message or null when none is asked]
  it.each<[string, Record<string, string>, string | null]>([
    ['pending, nobody signed in: taken', pending, null],
    [
      'nothing pending: asked',
      {},
      'A sign-in link asks to sign Corvane in to good-x@test. Continue only if you started this sign-in yourself.',
    ],
    [
      'pending lapsed: asked',
      pendingFor(-1),
      'A sign-in link asks to sign Corvane in to good-x@test. Continue only if you started this sign-in yourself.',
    ],
    [
      'pending further ahead than one wait: asked',
      pendingFor(11 * 60_000),
      'A sign-in link asks to sign Corvane in to good-x@test. Continue only if you started this sign-in yourself.',
    ],
    [
      'signed in, even with one pending: asked, naming both accounts',
      { ...pending, cv_token: 'good-c' },
      'A sign-in link asks to sign Corvane in to good-x@test, in place of good-c@test. Continue only if you started this sign-in yourself.',
    ],
  ])('%s; agreeing signs in', async (_name, storage, asked) => {
    await start(storage);
    const before = storage.cv_token ?? null;
    const mirrored = sharedAuthCalls();
    act(() => host.emit('url-received', ['corvane://auth?token=good-x']));
    if (asked === null) {
      await waitFor(() => expect(shown()).toBe('good-x@test'));
      expect(question()).toBeNull();
    } else {
      const dialog = await screen.findByRole('dialog', { name: 'Sign in as good-x@test?' });
      expect(dialog).toHaveAccessibleDescription(asked);
      expect(within(dialog).getByRole('button', { name: 'Cancel' })).toHaveFocus();
      // Nothing of the link is stored while the question is open.
      await wait(50);
      expect(tokens.getToken()).toBe(before);
      expect(localStorage.getItem('cv_token')).toBe(before);
      expect(localStorage.getItem('cv_user') ?? '').not.toContain('good-x');
      expect(sharedAuthCalls()).toEqual(mirrored);
      act(() => within(dialog).getByRole('button', { name: 'Sign in' }).click());
      await waitFor(() => expect(shown()).toBe('good-x@test'));
    }
    expect(tokens.getToken()).toBe('good-x');
    expect(host.sharedAuth).toBe('good-x');
    // The pending sign-in is over once a link was taken.
    expect(localStorage.getItem('cv_sign_in_pending')).toBeNull();
  });

  it('declining, by Cancel or Escape, drops the link and leaves everything as it was', async () => {
    await start({ cv_token: 'good-c' });
    const mirrored = sharedAuthCalls();
    for (const decline of [() => screen.getByRole('button', { name: 'Cancel' }).click(), () => fireEvent.keyDown(document, { key: 'Escape' })]) {
      act(() => host.emit('url-received', ['corvane://auth?token=good-x']));
      await screen.findByRole('dialog', { name: 'Sign in as good-x@test?' });
      act(decline);
      await waitFor(() => expect(question()).toBeNull());
    }
    await wait(50);
    expect(shown()).toBe('good-c@test');
    expect(tokens.getToken()).toBe('good-c');
    expect(localStorage.getItem('cv_token')).toBe('good-c');
    expect(JSON.parse(localStorage.getItem('cv_user')!)).toEqual({ email: 'good-c@test' });
    expect(sharedAuthCalls()).toEqual(mirrored);
    expect(host.sharedAuth).toBe('good-c');
  });

  it('two links are asked about one after the other', async () => {
    await start({});
    act(() => host.emit('url-received', ['corvane://auth?token=good-1']));
    act(() => host.emit('url-received', ['corvane://auth?token=good-2']));
    const first = await screen.findByRole('dialog', { name: 'Sign in as good-1@test?' });
    act(() => within(first).getByRole('button', { name: 'Cancel' }).click());
    const second = await screen.findByRole('dialog', { name: 'Sign in as good-2@test?' });
    act(() => within(second).getByRole('button', { name: 'Sign in' }).click());
    await waitFor(() => expect(shown()).toBe('good-2@test'));
    expect(screen.queryAllByRole('dialog')).toEqual([]);
  });
});

describe('the shared sign-in file follows the session', () => {
  it('a start without a stored session clears a file left behind, before a link can write one', async () => {
    await start(pending, ['corvane://auth?token=good-x']);
    await waitFor(() => expect(shown()).toBe('good-x@test'));
    expect(sharedAuthCalls()).toEqual(['clear_shared_auth', 'save_shared_auth']);
  });

  it('a start with a stored session does not clear it, and a failing clear does not stop the start', async () => {
    await start({ cv_token: 'good-c' });
    expect(sharedAuthCalls()).toEqual(['save_shared_auth']);
    cleanup();
    localStorage.clear();
    host = installStandinHost(window, { failing: { clear_shared_auth: 'disk full' } });
    localStorage.setItem('cv_sign_in_pending', String(Date.now() + 60_000));
    tokens.loadStoredToken();
    render(
      <session.AuthProvider>
        <Probe />
      </session.AuthProvider>,
    );
    await waitFor(() => expect(shown()).toBe('none'));
    await waitFor(() => expect(host.listening()).toContain('url-received'));
    act(() => host.emit('url-received', ['corvane://auth?token=good-y']));
    await waitFor(() => expect(shown()).toBe('good-y@test'));
  });
});
