import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest';

import { openSignedIn } from './signedIn';
import { screenshot, startStack, type Stack } from './stack';

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());
beforeEach(() => stack.service.reset());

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
      if (minimumVersion === '0.4.0') await screenshot(page, 'update-banner');
    } else {
      await overlay
        .getByText('Corvane 0.5.0 is required to continue. The launcher will close, update, and reopen automatically.')
        .waitFor();
      expect(await banner.count()).toBe(0);
      await screenshot(page, 'update-required');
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
      if (minimumVersion === '0.4.0') await screenshot(page, 'update-banner-installing');
      await page.evaluate(() => (window as unknown as { __failInstall: (t: string) => void }).__failInstall('Signature mismatch'));
      const again = page.getByRole('button', { name: idle });
      await again.waitFor();
      expect(await again.isEnabled()).toBe(true);
      const installs = (await host.calls()).filter((c) => c.cmd === 'updater.download_and_install');
      expect(installs).toEqual([{ cmd: 'updater.download_and_install', args: { handle: 1 } }]);
      await page.context().close();
    }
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
    if (answer.status === 502) await screenshot(page, 'whats-new-failed');
  });
});
