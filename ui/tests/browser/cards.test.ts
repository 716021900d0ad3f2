import { describe, expect, test } from 'vitest';

import { appPath, card, finishDownload, holdDownloads, installRecord, openSignedIn, record } from './signedIn';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

describe('app cards', () => {
  test('install follows its own progress events, stores the record and offers Open and Uninstall', async () => {
    const { page, host } = await openSignedIn(stack);
    await screenshot(page, 'catalogue');
    await expectAccessible(page, 'catalogue');
    await holdDownloads(page);
    const tempo = card(page, 'Tempo Timer');
    await expect(tempo.getByText('v0.9.0').textContent()).resolves.toBe('v0.9.0');

    await tempo.getByRole('button', { name: 'Install' }).click();
    await tempo.getByText('Downloading 0%').waitFor();
    await expect.poll(() => host.commands()).toContain('download_and_run');
    await host.emit('download-progress', { slug: 'quill', pct: 80, downloaded: 80, total: 100 });
    await host.emit('download-progress', { slug: 'tempo', pct: 42, downloaded: 42, total: 100 });
    await tempo.getByText('Downloading 42%').waitFor();
    await screenshot(page, 'card-downloading');
    await expectAccessible(page, 'card-downloading');

    const calls = await host.calls();
    const download = calls.find((c) => c.cmd === 'download_and_run')!.args;
    expect(download).toMatchObject({ slug: 'tempo', fileName: 'tempo-0.9.0.sh' });
    expect(download.url).toBe(`${stack.service.url}/downloads/tempo/0.9.0/tempo-0.9.0.sh`);
    expect(download.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(download.token).toEqual(expect.any(String));

    const path = appPath('tempo', 'tempo-0.9.0.sh');
    await finishDownload(page, path);
    await tempo.getByRole('button', { name: 'Open' }).waitFor();
    await tempo.getByRole('button', { name: 'Uninstall' }).waitFor();
    await tempo.getByText('installed v0.9.0').waitFor();
    expect(await installRecord(page, 'tempo')).toEqual({
      version: '0.9.0',
      path,
      name: 'Tempo Timer',
      sha256: download.sha256,
      fileName: 'tempo-0.9.0.sh',
    });
    const progressSubscriptions = async (cmd: string) =>
      (await host.calls()).filter((c) => c.cmd === cmd && c.args.event === 'download-progress').length;
    expect(await progressSubscriptions('event.listen')).toBe(1);
    await expect.poll(() => progressSubscriptions('event.unlisten')).toBe(1);
    await screenshot(page, 'card-installed');
    await expectAccessible(page, 'card-installed');
  });

  test('a failed install shows "Install failed" and the previous state', async () => {
    const { page, host } = await openSignedIn(stack);
    await host.fail('download_and_run', 'Digest mismatch: expected 12ab, got 34cd');
    const tempo = card(page, 'Tempo Timer');
    await tempo.getByRole('button', { name: 'Install' }).click();
    await tempo.getByText('Install failed').waitFor();
    await tempo.getByRole('button', { name: 'Install' }).waitFor();
    expect(await tempo.getByText(/Digest mismatch/).count()).toBe(0);
    expect(await installRecord(page, 'tempo')).toBeNull();
    await screenshot(page, 'card-install-failed');
    await expectAccessible(page, 'card-install-failed');
  });

  test('updates an installed app to a newly published version', async () => {
    stack.service.publishAppRelease({ slug: 'quill', version: '1.5.0' });
    const { page } = await openSignedIn(stack, {
      storage: { cv_installed_quill: record('1.4.2', appPath('quill', 'quill-1.4.2.sh')) },
    });
    const quill = card(page, 'Quill Notes');
    await quill.getByText('installed v1.4.2').waitFor();
    expect(await quill.getByRole('button', { name: 'Open' }).count()).toBe(0);
    await screenshot(page, 'card-update-available');
    await expectAccessible(page, 'card-update-available');

    await quill.getByRole('button', { name: 'Update to 1.5.0' }).click();
    await quill.getByText('installed v1.5.0').waitFor();
    await quill.getByRole('button', { name: 'Open' }).waitFor();
    expect(await installRecord(page, 'quill')).toMatchObject({ version: '1.5.0', path: appPath('quill', 'quill-1.5.0.sh'), name: 'Quill Notes', fileName: 'quill-1.5.0.sh' });
  });

  test('opens the stored file, and says "Not installed" once the record is gone', async () => {
    const path = appPath('tempo', 'tempo-0.9.0.sh');
    const { page, host } = await openSignedIn(stack, { storage: { cv_installed_tempo: record('0.9.0', path) } });
    const tempo = card(page, 'Tempo Timer');
    await tempo.getByRole('button', { name: 'Open' }).click();
    await expect.poll(async () => (await host.calls()).filter((c) => c.cmd === 'run_file')).toEqual([
      { cmd: 'run_file', args: { path } },
    ]);

    await page.evaluate(() => localStorage.removeItem('cv_installed_tempo'));
    await tempo.getByRole('button', { name: 'Open' }).click();
    await tempo.getByText('Not installed').waitFor();
    await screenshot(page, 'card-open-not-installed');
    await expectAccessible(page, 'card-open-not-installed');
  });

  // The outcome of each kind, Cancel and a failed uninstall, and the records
  // left, are checked in AppCard.test.tsx; here the question and the outcomes
  // are drawn and audited.
  test('the uninstall question and the outcome of each kind, as drawn', async () => {
    const { page } = await openSignedIn(stack, {
      storage: {
        cv_installed_quill: record('1.4.2', appPath('quill', 'quill-1.4.2.sh')),
        cv_installed_orbit: record('3.1.0', appPath('orbit', 'orbit-3.1.0.sh')),
        'cv_installed_pixel-forge': record('2.0.1', appPath('pixel-forge', 'pixel-forge-setup-2.0.1.sh')),
      },
    });
    await page.evaluate(() =>
      window.__CORVANE_STANDIN__!.handle('uninstall_app', (args) => args.slug === 'orbit'),
    );
    const uninstall = async (name: string) => {
      await card(page, name).getByRole('button', { name: 'Uninstall' }).click();
      await page.getByRole('dialog', { name: `Uninstall ${name}?` }).getByRole('button', { name: 'Uninstall' }).click();
    };

    await card(page, 'Quill Notes').getByRole('button', { name: 'Uninstall' }).click();
    await page.getByRole('dialog', { name: 'Uninstall Quill Notes?' }).waitFor();
    await screenshot(page, 'uninstall-confirmation');
    await expectAccessible(page, 'uninstall-confirmation');
    await page.getByRole('button', { name: 'Cancel' }).click();

    await uninstall('Quill Notes');
    await uninstall('Orbit Chat');
    await uninstall('Pixel Forge');
    await card(page, 'Orbit Chat').getByText('Windows uninstaller opened — follow it to finish removal.').waitFor();
    await card(page, 'Pixel Forge')
      .getByText("Removed from Corvane. If it's still in Windows, remove it via Settings → Apps.")
      .waitFor();
    await card(page, 'Quill Notes').getByRole('button', { name: 'Install' }).waitFor();
    await screenshot(page, 'uninstall-outcomes');
    await expectAccessible(page, 'uninstall-outcomes');
  });

  test('the seventh card takes the first tile colour again', async () => {
    const { page } = await openSignedIn(stack);
    // The demo catalogue has six apps; a seventh without an icon is added to
    // the service's real answer.
    await page.route('**/api/apps', async (route) => {
      const response = await route.fetch();
      const body = (await response.json()) as { apps: unknown[] };
      body.apps.push({ id: 7, slug: 'nova', name: 'nova Paint', iconUrl: null, latest: [] });
      await route.fulfill({ response, json: body });
    });
    await page.reload();
    const tile = (name: string) =>
      card(page, name)
        .locator('.app-tile')
        .evaluate((el) => getComputedStyle(el).backgroundColor);
    await card(page, 'nova Paint').waitFor();
    expect(await tile('Tempo Timer')).toBe('rgb(29, 158, 117)');
    expect(await tile('nova Paint')).toBe('rgb(124, 108, 255)');
    expect(await card(page, 'nova Paint').locator('.app-tile').textContent()).toBe('N');
    await card(page, 'nova Paint').getByText('Coming soon').waitFor();
    await card(page, 'nova Paint').getByText('in the works').waitFor();
    await screenshot(page, 'catalogue-seven-cards');
    await expectAccessible(page, 'catalogue-seven-cards');
  });
});
