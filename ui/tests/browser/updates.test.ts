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

  test('a failing install leaves the banner and the overlay usable', async () => {
    for (const minimumVersion of ['0.4.0', '0.5.0']) {
      await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion });
      const { page, host } = await openWithUpdate();
      await page.evaluate(() => {
        const w = window as unknown as Record<string, unknown>;
        window.__CORVANE_STANDIN__!.handle(
          'updater.download_and_install',
          () => new Promise((_resolve, reject) => (w.__failInstall = reject)),
        );
      });
      const idle = minimumVersion === '0.4.0' ? 'Install & restart' : 'Update now';
      await page.getByRole('button', { name: idle }).click();
      const busy = page.getByRole('button', { name: 'Updating…' });
      expect(await busy.isDisabled()).toBe(true);
      if (minimumVersion === '0.4.0') {
        await screenshot(page, 'update-banner-installing');
        await expectAccessible(page, 'update-banner-installing');
      }
      await page.evaluate(() => (window as unknown as { __failInstall: (t: string) => void }).__failInstall('Signature mismatch'));
      const again = page.getByRole('button', { name: idle });
      await again.waitFor();
      expect(await again.isEnabled()).toBe(true);
      await page.getByText('Signature mismatch').waitFor();
      const installs = (await host.calls()).filter((c) => c.cmd === 'updater.download_and_install');
      expect(installs).toEqual([{ cmd: 'updater.download_and_install', args: { handle: 1 } }]);
      await page.context().close();
    }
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

  test('shows an empty body for an empty changelog', async () => {
    stack.service.setChangelog({ entries: [] });
    const { dialog } = await openDialog();
    await dialog.getByRole('list').waitFor({ state: 'attached' });
    expect((await dialog.locator('.whats-new-body').innerText()).trim()).toBe('');
  });

  test.each([
    ['a body that is not JSON', { status: 502, body: '<h1>Bad gateway</h1>' }],
    ['an error object', { status: 500, body: '{"error":"changelog unavailable"}' }],
  ])('shows the failure text for %s', async (_name, answer) => {
    stack.service.setChangelog(answer);
    const { page, dialog } = await openDialog();
    await dialog.getByText("Couldn't load the changelog — check your connection.").waitFor();
    if (answer.status === 502) {
      await screenshot(page, 'whats-new-failed');
      await expectAccessible(page, 'whats-new-failed');
    }
  });
});
