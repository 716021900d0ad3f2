import { describe, expect, test } from 'vitest';

import { openSignedIn } from './signedIn';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

// What the host's update check answers when the service has 0.5.0.
const found = { handle: 1, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} };

const openWithUpdate = (check: typeof found | null = found) =>
  openSignedIn(stack, { host: { replies: { 'updater.check': check } } });

describe('update prompts', () => {
  test.each([
    ['0.4.0', 'banner'],
    ['0.4.1', 'overlay'],
    [null, 'banner'],
  ] as const)('minimumVersion %s shows the %s', async (minimumVersion, shown) => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion });
    const { page } = await openWithUpdate();
    const banner = page.getByText('Corvane 0.5.0 is available.');
    const overlay = page.getByRole('alertdialog', { name: 'Update required' });
    if (shown === 'banner') {
      await banner.waitFor();
      expect(await overlay.count()).toBe(0);
      if (minimumVersion === '0.4.0') {
        await screenshot(page, 'update-banner');
        await expectAccessible(page, 'update-banner');
      }
    } else {
      await overlay
        .getByText('Corvane 0.5.0 is required to continue. The launcher will close, update, and reopen automatically.')
        .waitFor();
      expect(await banner.count()).toBe(0);
      await screenshot(page, 'update-required');
      await expectAccessible(page, 'update-required');
    }
  });

  test('no newer release shows no prompt, whatever minimumVersion says', async () => {
    await stack.service.publishLauncherRelease({ version: '0.4.0', minimumVersion: '9.0.0' });
    const before = stack.service.requests.length;
    const { page, host } = await openWithUpdate(null);
    await expect.poll(() => host.commands()).toContain('updater.check');
    await page.waitForTimeout(300);
    expect(await page.getByText(/is available|Update required/).count()).toBe(0);
    expect(stack.service.requests.slice(before).some((r) => r.path === '/launcher/latest.json')).toBe(false);
  });

  // What the banner says and does while it installs, and after a failure,
  // is checked in UpdatePrompts.test.tsx; here it is drawn and audited.
  test('the banner while its install runs', async () => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: '0.4.0' });
    const { page } = await openWithUpdate();
    await page.evaluate(() =>
      window.__CORVANE_STANDIN__!.handle('updater.download_and_install', () => new Promise(() => undefined)),
    );
    await page.getByRole('button', { name: 'Install & restart' }).click();
    await page.getByRole('button', { name: 'Updating…' }).waitFor();
    await screenshot(page, 'update-banner-installing');
    await expectAccessible(page, 'update-banner-installing');
  });
});

describe('required update', () => {
  test('makes everything behind it inert, keeps the keyboard inside, and shows why an install failed', async () => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: '0.5.0' });
    const { page, host } = await openWithUpdate();
    const overlay = page.getByRole('alertdialog', { name: 'Update required' });
    await overlay.waitFor();
    const focusInOverlay = () => page.evaluate(() => !!document.activeElement?.closest('.update-overlay-card'));
    expect(await focusInOverlay()).toBe(true);
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
      expect(await page.evaluate(() => document.activeElement?.closest('[inert]') ?? null)).toBeNull();
    }
    await page.keyboard.press('Escape');
    expect(await overlay.isVisible()).toBe(true);
    expect(await page.locator('#root[inert]').count()).toBe(1);
    // A click on the sidebar behind it does nothing.
    await page.getByRole('button', { name: 'Account', includeHidden: true }).click({ force: true });
    expect(await page.getByRole('heading', { name: 'Account', includeHidden: true }).count()).toBe(0);

    // The host reports that the installer could not be started; the launcher
    // stays, the text shows under the button, and Enter tries again.
    await host.fail('updater.download_and_install', 'The installer could not be started: Access is denied.');
    await overlay.getByRole('button', { name: 'Update now' }).focus();
    await page.keyboard.press('Enter');
    await overlay.getByRole('alert').getByText('The installer could not be started: Access is denied.').waitFor();
    await expect.poll(focusInOverlay).toBe(true);
    await screenshot(page, 'update-required-failed');
    await expectAccessible(page, 'update-required-failed');
    await page.keyboard.press('Enter');
    await expect
      .poll(async () => (await host.calls()).filter((c) => c.cmd === 'updater.download_and_install').length)
      .toBe(2);
  });
});

describe("What's new", () => {
  const openDialog = async () => {
    const opened = await openSignedIn(stack);
    await opened.page.getByRole('button', { name: /What's new/ }).click();
    const dialog = opened.page.getByRole('dialog', { name: "What's new" });
    await dialog.waitFor();
    return { ...opened, dialog };
  };

  test('lists the changelog with the Current badge on the running version', async () => {
    const { page, dialog } = await openDialog();
    await dialog.getByText('v0.4.0').waitFor();
    const heads = await dialog.locator('.timeline-head').allInnerTexts();
    expect(heads.map((h) => h.replace(/\s+/g, ' '))).toEqual([
      'v0.4.0 Current Nov 20, 2026',
      'v0.3.2 Oct 2, 2026',
      'v0.3.0 Aug 14, 2026',
    ]);
    await screenshot(page, 'whats-new');
    await expectAccessible(page, 'whats-new');
    await dialog.getByRole('button', { name: 'Close' }).click();
    expect(await dialog.count()).toBe(0);
  });

  // Which answers fail, and the empty changelog, are checked in
  // WhatsNewDialog.test.tsx; here the failure is drawn and audited.
  test('the failure text as drawn', async () => {
    stack.service.setChangelog({ status: 502, body: '<h1>Bad gateway</h1>' });
    const { page, dialog } = await openDialog();
    await dialog.getByText("Couldn't load the changelog — check your connection.").waitFor();
    await screenshot(page, 'whats-new-failed');
    await expectAccessible(page, 'whats-new-failed');
  });
});
