// Every flow with the keyboard alone: Tab, Shift+Tab, Enter, Space, Escape and
// typing; no pointer. The focused control shows a ring in the accent colour.
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';

import { DEMO_EMAIL, DEMO_PASSWORD } from '../../../service/server.mjs';
import { expectAccessible } from './audit';
import { holdDownloads, openSignedIn } from './signedIn';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

const ACCENT = 'rgb(124, 108, 255)';

// What has the focus: its accessible text, the card it sits in, and how its
// focus shows (outline, or for text fields the border).
const focused = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return null;
    const style = getComputedStyle(el);
    return {
      text: (el.getAttribute('aria-label') ?? el.textContent ?? '').trim(),
      label: el.id ? (document.querySelector(`label[for="${el.id}"]`)?.textContent ?? '') : '',
      card: el.closest('article')?.getAttribute('aria-label') ?? null,
      ring: style.outlineStyle !== 'none' ? style.outlineColor : el.tagName === 'INPUT' ? style.borderColor : 'none',
    };
  });

// Presses Tab until the control is reached (at most 40 presses), checking the
// ring of every control on the way.
async function tabTo(page: Page, text: string, card: string | null = null): Promise<void> {
  const seen: string[] = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    seen.push(now ? `${now.text}/${now.card}` : 'BODY');
    if (!now) continue;
    expect(now.ring, `focus ring of "${now.text || now.label}"`).toBe(ACCENT);
    if ((now.text === text || now.label === text) && (card === null || now.card === card)) return;
  }
  throw new Error(`"${text}" cannot be reached with Tab: ${seen.join(', ')}`);
}

test('sign in, install, open, uninstall, change the password and sign out', async () => {
  const { page, host } = await stack.open();
  page.setDefaultTimeout(10_000);
  await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();

  await tabTo(page, 'Email');
  await page.keyboard.type(DEMO_EMAIL);
  await tabTo(page, 'Password');
  await page.keyboard.type(DEMO_PASSWORD);
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'All apps' }).waitFor();
  await page.locator('.app-card').first().waitFor();

  await tabTo(page, 'Install', 'Tempo Timer');
  await screenshot(page, 'focus-ring');
  await page.keyboard.press('Enter');
  await page.getByRole('article', { name: 'Tempo Timer' }).getByRole('button', { name: 'Open' }).waitFor();
  await page.keyboard.press('Shift+Tab');
  await tabTo(page, 'Open', 'Tempo Timer');
  await page.keyboard.press('Space');
  await expect.poll(() => host.commands()).toContain('run_file');

  await tabTo(page, 'Uninstall', 'Tempo Timer');
  await page.keyboard.press('Enter');
  const confirm = page.getByRole('dialog', { name: 'Uninstall Tempo Timer?' });
  await confirm.waitFor();
  // Focus starts on Cancel; Escape cancels and gives the focus back.
  expect((await focused(page))?.text).toBe('Cancel');
  await expectAccessible(page, 'uninstall confirmation');
  await page.keyboard.press('Escape');
  expect(await confirm.count()).toBe(0);
  expect((await focused(page))?.text).toBe('Uninstall');
  await page.keyboard.press('Enter');
  // The dialog is drawn outside the card; its Uninstall is the one reached.
  await tabTo(page, 'Uninstall');
  await page.keyboard.press('Enter');
  await expect.poll(() => host.commands()).toContain('uninstall_app');
  await page.getByRole('article', { name: 'Tempo Timer' }).getByRole('button', { name: 'Install' }).waitFor();

  // Shift+Tab from the page reaches the sidebar.
  for (let i = 0; i < 40 && (await focused(page))?.text !== 'Account'; i++) await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'Account' }).waitFor();
  await tabTo(page, 'Current password');
  await page.keyboard.type(DEMO_PASSWORD);
  await tabTo(page, 'New password');
  await page.keyboard.type('keyboard only 1');
  await tabTo(page, 'Confirm new password');
  await page.keyboard.type('keyboard only 1');
  await page.keyboard.press('Enter');
  await page.getByText('Password changed.').waitFor();

  await tabTo(page, 'Sign out');
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'Sign out?' }).waitFor();
  await tabTo(page, 'Sign out');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
  await expectAccessible(page, 'sign-in screen after sign-out');
});

test('the progress bar that takes the focus from Install shows the ring', async () => {
  const { page } = await openSignedIn(stack);
  await holdDownloads(page);
  await tabTo(page, 'Install', 'Tempo Timer');
  await page.keyboard.press('Enter');
  const bar = page.getByRole('article', { name: 'Tempo Timer' }).getByRole('progressbar');
  await expect.poll(() => bar.evaluate((el) => el === document.activeElement)).toBe(true);
  expect((await focused(page))?.ring).toBe(ACCENT);
});

test('the download speed limit is set and turned off with the keyboard', async () => {
  const { page, host } = await openSignedIn(stack);
  await page.getByRole('button', { name: 'Account' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'Account' }).waitFor();
  const sent = async () => (await host.calls()).filter((c) => c.cmd === 'set_download_limit').map((c) => c.args.bytesPerSecond);
  // Tab passes the checked radio button ("No limit") on its way to the field.
  await tabTo(page, 'Speed limit in MB/s');
  await page.keyboard.type('0.5');
  await page.keyboard.press('Enter');
  await page.getByText('Saved. Downloads are limited to 0.5 MB/s.').waitFor();
  expect(await sent()).toContain(524_288);

  // The arrow keys move between the choices; Save takes the new one.
  await page.keyboard.press('Shift+Tab');
  expect(await page.getByRole('radio', { name: 'Limit to' }).evaluate((el) => el === document.activeElement)).toBe(true);
  await page.keyboard.press('ArrowUp');
  expect(await page.getByRole('radio', { name: 'No limit' }).isChecked()).toBe(true);
  await tabTo(page, 'Save');
  await page.keyboard.press('Enter');
  await page.getByText('Saved. Downloads run at full speed.').waitFor();
  expect((await sent()).at(-1)).toBe(0);
});

test('the sign-up switch, the Google button and What\u2019s new answer the keyboard', async () => {
  const { page, host } = await stack.open({ token: stack.service.issueToken() });
  page.setDefaultTimeout(10_000);
  await page.locator('.app-card').first().waitFor();
  await tabTo(page, "v0.4.0 · What's new");
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: "What's new" });
  await dialog.getByText('v0.4.0').waitFor();
  expect((await focused(page))?.text).toBe('Close');
  await page.keyboard.press('Escape');
  expect(await dialog.count()).toBe(0);

  await page.context().clearCookies();
  const signedOut = await stack.open();
  await signedOut.page.getByRole('button', { name: 'Sign up' }).waitFor();
  await tabTo(signedOut.page, 'Sign up');
  await signedOut.page.keyboard.press('Enter');
  await tabTo(signedOut.page, 'Sign up with Google');
  await signedOut.page.keyboard.press('Enter');
  await expect.poll(() => signedOut.host.commands()).toContain('opener.open_url');
  expect(await host.commands()).not.toContain('opener.open_url');
});
