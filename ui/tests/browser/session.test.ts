import { describe, expect, test } from 'vitest';

import { DEMO_EMAIL, DEMO_PASSWORD } from '../../../service/server.mjs';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

// API requests the service received, CORS preflights left out. Icons are left
// out too: those of a page an earlier test closed may still arrive late.
const serviceCalls = () =>
  stack.service.requests.filter((r) => r.method !== 'OPTIONS' && r.path.startsWith('/api/')).map((r) => r.path);

describe('start-up', () => {
  test('without a stored token the sign-in screen shows, nothing is asked of the service, and a left shared sign-in file is cleared', async () => {
    const { page, host } = await stack.open({ host: { sharedAuth: 'left-from-before' } });
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    await page.waitForTimeout(300);
    expect(stack.service.requests).toEqual([]);
    const commands = await host.commands();
    expect(commands).not.toContain('save_shared_auth');
    expect(commands).toContain('clear_shared_auth');
    expect(commands).toContain('deep_link.get_current');
    expect(await host.sharedAuth()).toBeNull();
  });

  test('a stored token is mirrored again before it is validated, and shows the shell', async () => {
    const token = stack.service.issueToken();
    // Hold every validation until the mirror has been looked at.
    const mirroredWhenValidated: (string | null)[] = [];
    const { page } = await stack.open({
      token,
      beforeLoad: (p, host) =>
        p.route('**/api/auth/me', async (route) => {
          mirroredWhenValidated.push(await host.sharedAuth());
          await route.continue();
        }),
    });
    await page.getByText(DEMO_EMAIL).waitFor();
    expect(mirroredWhenValidated.length).toBeGreaterThan(0);
    expect(mirroredWhenValidated.every((t) => t === token)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(token);
  });

  test('a stored token the service refuses is cleared everywhere and the sign-in screen says so, once', async () => {
    const { page, host } = await stack.open({ token: 'expired-token' });
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    const commands = await host.commands();
    expect(commands.indexOf('save_shared_auth')).toBeLessThan(commands.lastIndexOf('clear_shared_auth'));
    expect(await host.sharedAuth()).toBeNull();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBeNull();
    expect(await page.getByRole('alert').allTextContents()).toEqual(['Your session has ended. Sign in again.']);
    expect(await page.title()).toBe('Corvane');
    await screenshot(page, 'signin-session-ended');
    await expectAccessible(page, 'sign-in after the session ended');

    // The next attempt replaces it with its own answer, tied to the fields.
    await page.getByLabel('Email').fill(DEMO_EMAIL);
    await page.getByLabel('Password').fill('wrong-password');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByText('Invalid email or password').waitFor();
    expect(await page.getByRole('alert').allTextContents()).toEqual(['Invalid email or password']);
    const described = await page.getByLabel('Password').getAttribute('aria-describedby');
    expect(described).toBe(await page.getByRole('alert').getAttribute('id'));
  });
});

describe('start-up while the service misbehaves', () => {
  test.each([
    ['answers 503', { status: 503 } as { status?: number; drop?: boolean }, 'Service unavailable'],
    ['drops the connection (offline)', { drop: true }, 'The Corvane service could not be reached. (Failed to fetch)'],
  ])('when the service %s the session is kept and the shell shows what is known', async (_name, outage, catalogueText) => {
    const token = stack.service.issueToken();
    stack.service.setOutage(outage);
    // The user last confirmed on this computer, as the page remembered it.
    const { page, host } = await stack.open({ token, storage: { cv_user: JSON.stringify({ email: 'last.known@corvane.dev' }) } });
    await page.getByRole('main').getByText(catalogueText).waitFor();
    await page.getByText('last.known@corvane.dev').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(token);
    expect(await host.commands()).not.toContain('clear_shared_auth');
    expect(await host.sharedAuth()).toBe(token);
    if (outage.drop) {
      await screenshot(page, 'offline-shell');
      await expectAccessible(page, 'offline-shell');
    }

    // Back online: trying again loads the catalogue, and that answer has the
    // session confirmed with the service.
    stack.service.setOutage({});
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.locator('.catalogue-grid').waitFor();
    await page.getByText(DEMO_EMAIL).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(token);
  });
});

describe('e-mail sign-in and sign-up', () => {
  test('signs in after a refused password, showing the service message', async () => {
    const { page, host } = await stack.open();
    await page.getByLabel('Email').fill(DEMO_EMAIL);
    await page.getByLabel('Password').fill('wrong-password');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await expect(page.getByRole('alert').textContent()).resolves.toBe('Invalid email or password');
    await screenshot(page, 'signin-error');
    await expectAccessible(page, 'signin-error');

    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('heading', { name: 'All apps' }).waitFor();
    await page.getByText(DEMO_EMAIL).waitFor();
    expect(await host.sharedAuth()).toMatch(/^cv_/);
  });

  test('the browser refuses a malformed address before the page checks anything', async () => {
    const { page } = await stack.open();
    await page.getByLabel('Email').fill('not-an-address');
    await page.getByLabel('Password').fill('x');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    expect(await page.getByLabel('Email').evaluate((el) => (el as HTMLInputElement).validity.valid)).toBe(false);
    expect(serviceCalls()).toEqual([]);
  });

  test('sign-up shows its own checks, then the service error, then creates the account', async () => {
    const { page } = await stack.open();
    await page.getByRole('button', { name: 'Sign up' }).click();
    await page.getByRole('button', { name: 'Sign up with Google' }).waitFor();
    await page.getByLabel('Email').fill(DEMO_EMAIL);
    const attempts: [string, string, string][] = [
      ['short', 'short', 'Password must be at least 8 characters.'],
      ['long-enough', 'long-enuogh', "Passwords don't match."],
      ['long-enough', 'long-enough', 'An account with this email already exists'],
    ];
    for (const [password, confirm, message] of attempts) {
      await page.getByLabel('Password', { exact: true }).fill(password);
      await page.getByLabel('Confirm password').fill(confirm);
      await page.getByRole('button', { name: 'Create account' }).click();
      await expect(page.getByRole('alert').textContent()).resolves.toBe(message);
    }
    expect(serviceCalls()).toEqual(['/api/auth/register']);
    await page.getByLabel('Confirm password').fill('mismatch!');
    await page.getByRole('button', { name: 'Create account' }).click();
    await screenshot(page, 'signup-error');
    // At the smallest window size, sign-up with its error line fits without scrolling.
    await page.setViewportSize({ width: 900, height: 600 });
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight)).toBeLessThanOrEqual(600);
    await expectAccessible(page, 'signup-error');

    await page.getByLabel('Email').fill('someone.new@corvane.dev');
    await page.getByLabel('Confirm password').fill('long-enough');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByText('someone.new@corvane.dev').waitFor();
  });

  test('the sign-in screen as it first shows', async () => {
    const { page } = await stack.open();
    await page.getByRole('button', { name: 'Sign in with Google' }).waitFor();
    await screenshot(page, 'signin');
    await expectAccessible(page, 'signin');
  });
});

// A browser sign-in that the sign-in screen started a minute ago.
const pendingSignIn = () => ({ cv_sign_in_pending: String(Date.now() + 9 * 60_000) });

describe('sign-in from a custom-scheme URL', () => {
  test('with the URL the launcher was started with, ending a pending browser sign-in', async () => {
    const token = stack.service.issueToken();
    const { page, host } = await stack.open({ storage: pendingSignIn(), host: { currentUrls: [`corvane://auth?token=${encodeURIComponent(token)}`] } });
    await page.getByText(DEMO_EMAIL).waitFor();
    expect(await host.sharedAuth()).toBe(token);
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('cv_sign_in_pending'))).toBeNull();
  });

  test('with a URL handed over after the Google button was pressed, after a refused one', async () => {
    const { page, host } = await stack.open();
    await page.getByRole('button', { name: 'Sign in with Google' }).click();
    await host.emit('url-received', ['corvane://auth?token=refused']);
    await expect.poll(() => serviceCalls()).toEqual(['/api/auth/me']);
    const token = stack.service.issueToken();
    await host.emit('url-received', ['https://example.com/?token=x', `corvane://authX?token=${token}`, `corvane://auth?token=${token}`]);
    await page.getByRole('heading', { name: 'All apps' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(token);
    // The refused token was never stored, so nothing was mirrored for it.
    expect((await host.calls()).filter((c) => c.cmd === 'save_shared_auth')).toEqual([{ cmd: 'save_shared_auth', args: { token } }]);
  });

  test('a refused URL leaves the shell and its session as they were', async () => {
    const token = stack.service.issueToken();
    const { page, host } = await stack.open({ token });
    await page.getByRole('heading', { name: 'All apps' }).waitFor();
    await host.emit('url-received', ['corvane://auth?token=stale']);
    await expect.poll(() => stack.service.requests.filter((r) => r.authorization === 'Bearer stale').length).toBe(1);
    await page.waitForTimeout(200);
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(token);
    expect(await host.sharedAuth()).toBe(token);
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.getByText(DEMO_EMAIL).waitFor();
  });
});

describe('a sign-in link nobody asked for', () => {
  const OTHER = 'someone.else@corvane.dev';
  // Another account on the service, and a token for it.
  const otherAccount = async (): Promise<string> => {
    const answer = await fetch(`${stack.service.url}/api/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: OTHER, password: 'other-password' }),
    });
    return ((await answer.json()) as { token: string }).token;
  };

  test('on the sign-in screen it is asked about, and agreeing signs in', async () => {
    const token = await otherAccount();
    const { page, host } = await stack.open();
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    await host.emit('url-received', [`corvane://auth?token=${token}`]);
    const dialog = page.getByRole('dialog', { name: `Sign in as ${OTHER}?` });
    await dialog.waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBeNull();
    expect(await host.sharedAuth()).toBeNull();
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await page.getByText(OTHER).waitFor();
    expect(await host.sharedAuth()).toBe(token);
  });

  // [name, how the window is opened]
  test.each<[string, Parameters<typeof stack.open>[0]]>([
    ['sign-in-link-consent', {}],
    ['sign-in-link-consent-900x600', { viewport: { width: 900, height: 600 } }],
    ['sign-in-link-consent-200', { viewport: { width: 450, height: 300 }, deviceScaleFactor: 2 }],
    ['sign-in-link-consent-forced', { forcedColors: true }],
  ])('while signed in it names both accounts, holds the keyboard, and declining keeps the session (%s)', async (name, options) => {
    const mine = stack.service.issueToken();
    const theirs = await otherAccount();
    const { page, host } = await stack.open({ ...options, token: mine, storage: pendingSignIn() });
    await page.getByText(DEMO_EMAIL).first().waitFor();
    const before = (await host.calls()).length;
    await host.emit('url-received', [`corvane://auth?token=${theirs}`]);
    const dialog = page.getByRole('dialog', { name: `Sign in as ${OTHER}?` });
    await dialog.waitFor();
    expect(await dialog.getAttribute('aria-modal')).toBe('true');
    expect(await page.locator(`#${await dialog.getAttribute('aria-describedby')}`).textContent()).toBe(
      `A sign-in link asks to sign Corvane in to ${OTHER}, in place of ${DEMO_EMAIL}. Continue only if you started this sign-in yourself.`,
    );
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Sign in');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    await screenshot(page, name);
    await expectAccessible(page, name);

    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
    await page.waitForTimeout(200);
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBe(mine);
    expect(await host.sharedAuth()).toBe(mine);
    expect((await host.calls()).slice(before).filter((c) => c.cmd.endsWith('shared_auth'))).toEqual([]);
    expect(await page.getByText(OTHER).count()).toBe(0);
  });
});
