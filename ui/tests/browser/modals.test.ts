import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';

import { card, openSignedIn, record } from './signedIn';
import { stackForThisFile } from './stack';

const stack = stackForThisFile();

// What the host's update check answers when the service has 0.5.0.
const found = { handle: 1, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} };

// Each dialog the page has, opened from the signed-in shell; returns the
// dialog's accessible name.
const dialogs: [string, (page: Page) => Promise<string>][] = [
  [
    "What's new",
    async (page) => {
      await page.getByRole('button', { name: /What's new/ }).click();
      return "What's new";
    },
  ],
  [
    'the sign-out question',
    async (page) => {
      await page.getByRole('button', { name: 'Account' }).click();
      await page.getByRole('button', { name: 'Sign out' }).click();
      return 'Sign out?';
    },
  ],
  [
    'the uninstall question',
    async (page) => {
      await card(page, 'Tempo Timer').getByRole('button', { name: 'Uninstall' }).click();
      return 'Uninstall Tempo Timer?';
    },
  ],
  [
    'the sign-in link question',
    async (page) => {
      await page.evaluate(
        (url) => window.__CORVANE_STANDIN__!.emit('url-received', [url]),
        `corvane://auth?token=${stack.service.issueToken()}`,
      );
      return /^Sign in as /.source;
    },
  ],
];

describe('the required update arriving over an open dialog', () => {
  test.each(dialogs)('over %s, takes the keyboard and the mouse and leaves the dialog inert', async (_name, openDialog) => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: '0.5.0' });
    // The service's word on the minimum version is held back until the
    // dialog is open, so that the overlay arrives over it.
    let answer = () => {};
    const answered = new Promise<void>((resolve) => (answer = resolve));
    const { page, host } = await openSignedIn(stack, {
      storage: { cv_installed_tempo: record('0.9.0', '/apps/tempo/tempo-0.9.0.sh') },
      host: { replies: { 'updater.check': found } },
      beforeLoad: (p) => p.route('**/launcher/latest.json', async (route) => answered.then(() => route.continue())),
    });
    const name = await openDialog(page);
    const dialog = page.getByRole('dialog', { name: new RegExp(name) });
    await dialog.waitFor();
    answer();

    const overlay = page.getByRole('alertdialog', { name: 'Update required' });
    await overlay.waitFor();
    const inert = (selector: string) =>
      page.evaluate((s) => !!document.querySelector(s)?.closest('[inert]'), selector);
    await expect.poll(() => inert('.update-overlay-card')).toBe(false);
    expect(await inert('[role="dialog"]')).toBe(true);
    await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest('.update-overlay-card'))).toBe(true);

    // The keyboard reaches Update now and nothing else; so does the mouse.
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      expect(await page.evaluate(() => !!document.activeElement?.closest('.update-overlay-card'))).toBe(true);
    }
    await overlay.getByRole('button', { name: 'Update now' }).focus();
    await page.keyboard.press('Enter');
    await overlay.getByRole('button', { name: 'Update now' }).click({ timeout: 2000 });
    const installs = async () => (await host.calls()).filter((c) => c.cmd === 'updater.download_and_install').length;
    await expect.poll(installs).toBe(2);
  });
});
