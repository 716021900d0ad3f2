// What a keyboard, screen-reader, zoomed or high-contrast user meets: modals
// that keep the keyboard inside, focus that never drops to the page body, and
// the screens at 200 % zoom and in forced colours (screenshots in
// test-artifacts/screenshots/). The session's own notice is in session.test.ts.
import type { Page, Route } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { DEMO_EMAIL, DEMO_PASSWORD } from '../../../service/server.mjs';
import { expectAccessible } from './audit';
import { card, finishDownload, holdDownloads, openSignedIn, record } from './signedIn';
import { screenshot, stackForThisFile, type OpenOptions } from './stack';

const stack = stackForThisFile();

const found = { handle: 1, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} };
const LONG_FAILURE =
  'The update could not be installed: C:\\Users\\someone\\AppData\\Local\\Temp\\corvane-update-0.5.0-x86_64-setup.exe could not be ' +
  'verified because https://downloads.corvane.dev/launcher/0.5.0/corvane-0.5.0-x86_64-setup.exe.minisig named another key.';

// The focused element: its accessible name (label, aria-label or text), or
// "BODY" when the focus has been dropped.
const focused = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return 'BODY';
    const label = el.id ? document.querySelector(`label[for="${el.id}"]`)?.textContent : null;
    return (label ?? el.getAttribute('aria-label') ?? el.textContent ?? '').trim();
  });

async function pressAndRecord(page: Page, key: string, times: number): Promise<string[]> {
  const seen: string[] = [];
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    seen.push(await focused(page));
  }
  return seen;
}

// Holds the launcher's update file until the returned function is called, so
// that the update banner appears at a moment the test chooses.
function holdUpdateFile(): { beforeLoad: OpenOptions['beforeLoad']; release: () => void } {
  let release = () => {};
  const released = new Promise<void>((resolve) => (release = resolve));
  return {
    beforeLoad: (page) =>
      page.route(/\/launcher\/latest\.json/, async (route: Route) => {
        await released;
        await route.continue();
      }),
    release: () => release(),
  };
}

describe('modals', () => {
  const cases: [string, (page: Page) => Promise<void>, string[], string][] = [
    [
      'the uninstall confirmation',
      async (page) => {
        await card(page, 'Tempo Timer').getByRole('button', { name: 'Uninstall' }).focus();
        await page.keyboard.press('Enter');
      },
      ['Uninstall', 'Cancel'],
      'Uninstall',
    ],
    [
      'the sign-out confirmation',
      async (page) => {
        await page.getByRole('navigation').getByRole('button', { name: 'Account' }).click();
        await page.getByRole('main').getByRole('button', { name: 'Sign out' }).focus();
        await page.keyboard.press('Enter');
      },
      ['Sign out', 'Cancel'],
      'Sign out',
    ],
    [
      "What's new",
      async (page) => {
        await page.getByRole('button', { name: "v0.4.0 · What's new" }).focus();
        await page.keyboard.press('Enter');
      },
      ['Changes by version', 'Close'],
      "v0.4.0 · What's new",
    ],
  ];

  test.each(cases)('%s keeps Tab and Shift+Tab inside, also when the update banner arrives behind it', async (name, openIt, cycle, opener) => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: null });
    const held = holdUpdateFile();
    const { page } = await openSignedIn(stack, {
      storage: { cv_installed_tempo: record('0.9.0', '/apps/tempo/tempo.sh') },
      host: { replies: { 'updater.check': found } },
      beforeLoad: held.beforeLoad,
    });
    await openIt(page);
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await page.getByRole('button', { name: 'Close' }).or(page.getByRole('button', { name: 'Cancel' })).waitFor();

    held.release();
    const bannerButton = page.locator('.update-banner-button');
    await bannerButton.waitFor();
    // The banner came after the modal: it is behind it, and inert too.
    expect(await bannerButton.evaluate((el) => el.closest('[inert]') !== null)).toBe(true);

    expect(await pressAndRecord(page, 'Tab', 4)).toEqual([...cycle, ...cycle]);
    // Two stops: going back meets them in the same turns.
    expect(await pressAndRecord(page, 'Shift+Tab', 4)).toEqual([...cycle, ...cycle]);
    await expectAccessible(page, `${name} with the banner behind it`);

    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
    expect(await focused(page)).toBe(opener);
    expect(await bannerButton.evaluate((el) => el.closest('[inert]') === null)).toBe(true);
  });

  test('the required update holds the keyboard on its one control', async () => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: '0.5.0' });
    const { page } = await openSignedIn(stack, { host: { replies: { 'updater.check': found } } });
    await page.getByRole('alertdialog', { name: 'Update required' }).waitFor();
    expect(await pressAndRecord(page, 'Tab', 2)).toEqual(['Update now', 'Update now']);
    expect(await pressAndRecord(page, 'Shift+Tab', 2)).toEqual(['Update now', 'Update now']);
  });
});

describe('focus', () => {
  test('follows every replaced or waiting control and never drops to the body', async () => {
    const { page, host } = await stack.open();
    page.setDefaultTimeout(10_000);
    await page.getByLabel('Email').fill(DEMO_EMAIL);
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByLabel('Password').press('Enter');
    // The sign-in button has gone with its screen: the new screen's heading.
    await page.locator('.app-card').first().waitFor();
    await expect.poll(() => focused(page)).toBe('All apps');

    // Install → the bar → Open.
    await holdDownloads(page);
    const tempo = card(page, 'Tempo Timer');
    await tempo.getByRole('button', { name: 'Install' }).focus();
    await page.keyboard.press('Enter');
    await tempo.getByRole('progressbar').waitFor();
    await expect.poll(() => focused(page)).toBe('Download progress');
    // Pause, pressed, keeps the focus while the download stops (a button
    // made `disabled` would drop it to the body).
    await host.reply('pause_download', true);
    await tempo.getByRole('button', { name: 'Pause' }).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => tempo.getByRole('button', { name: 'Pause' }).getAttribute('aria-disabled')).toBe('true');
    await page.waitForTimeout(300);
    expect(await focused(page)).toBe('Pause');
    await finishDownload(page, '/apps/tempo/tempo.sh');
    await expect.poll(() => focused(page)).toBe('Open');

    // Uninstall, confirmed → Install.
    await tempo.getByRole('button', { name: 'Uninstall' }).focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    expect(await focused(page)).toBe('Uninstall');
    await page.keyboard.press('Enter');
    await tempo.getByRole('button', { name: 'Install' }).waitFor();
    await expect.poll(() => focused(page)).toBe('Install');

    // Change password: the button keeps the focus while it waits, and after.
    await page.getByRole('navigation').getByRole('button', { name: 'Account' }).click();
    await page.getByLabel('Current password').fill(DEMO_PASSWORD);
    await page.getByLabel('New password', { exact: true }).fill('focus kept 1');
    await page.getByLabel('Confirm new password').fill('focus kept 1');
    await page.getByRole('button', { name: 'Change password' }).focus();
    await page.keyboard.press('Enter');
    await page.getByText('Password changed.').waitFor();
    expect(await focused(page)).toBe('Change password');

    // Sign out → the sign-in screen's heading.
    await page.getByRole('main').getByRole('button', { name: 'Sign out' }).focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    await expect.poll(() => focused(page)).toBe('Sign in to Corvane');
  });

  test('catalogue "Try again" gives the focus to the heading while the catalogue loads', async () => {
    stack.service.setAppsMode({ mode: 'fail', status: 503, error: 'Catalogue is down' });
    const { page } = await stack.open({ token: stack.service.issueToken() });
    const retry = page.getByRole('main').getByRole('button', { name: 'Try again' });
    await retry.waitFor();
    stack.service.setAppsMode({ delayMs: 500 });
    await retry.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('main').getByRole('status').getByText('Loading…').waitFor();
    expect(await focused(page)).toBe('All apps');
    await page.locator('.app-card').first().waitFor();
    expect(await focused(page)).toBe('All apps');
  });
});

const MODES = [
  ['100', { viewport: { width: 900, height: 600 } }],
  ['200', { viewport: { width: 450, height: 300 }, deviceScaleFactor: 2 }],
  ['forced', { viewport: { width: 900, height: 600 }, forcedColors: true }],
] as const;

// Fails when an element sticks out of its box on the right, or the box
// scrolls sideways.
const overflowsSideways = (page: Page, inner: string, outer: string) =>
  page.evaluate(
    ({ i, o }) => {
      const box = document.querySelector(o)!;
      const right = box.getBoundingClientRect().right + 0.5;
      return box.scrollWidth > box.clientWidth || [...document.querySelectorAll(i)].some((el) => el.getBoundingClientRect().right > right);
    },
    { i: inner, o: outer },
  );

describe.each(MODES)('at %s', (mode, view) => {
  test('the catalogue with a download and the banner with a long failure, then Plans', async () => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: null });
    const { page, host } = await openSignedIn(stack, { ...view, host: { replies: { 'updater.check': found } } });
    await holdDownloads(page);
    await card(page, 'Tempo Timer').getByRole('button', { name: 'Install' }).click();
    // The card listens for progress before it asks the host to download.
    await expect.poll(() => host.commands()).toContain('download_and_run');
    await host.emit('download-progress', { slug: 'tempo', pct: 40, downloaded: 40, total: 100 });
    await card(page, 'Tempo Timer').getByText('Downloading 40%').waitFor();
    expect(await overflowsSideways(page, '.app-card', 'main')).toBe(false);
    if (mode === 'forced') {
      // The bar's fill stands apart from its track.
      const colours = await page.locator('.download-track').evaluate((track) => [
        getComputedStyle(track).backgroundColor,
        getComputedStyle(track.firstElementChild!).backgroundColor,
      ]);
      expect(colours[0]).not.toBe(colours[1]);
      const current = await page.locator('[aria-current=page]').evaluate((el) => getComputedStyle(el).backgroundColor);
      const other = await page.getByRole('button', { name: 'Plans' }).evaluate((el) => getComputedStyle(el).backgroundColor);
      expect(current).not.toBe(other);
    }
    await screenshot(page, `catalogue-${mode}`);
    await expectAccessible(page, `catalogue at ${mode}`);

    await host.fail('updater.download_and_install', LONG_FAILURE);
    await page.getByRole('button', { name: 'Install & restart' }).click();
    const failure = page.locator('.update-banner .update-failure');
    await failure.waitFor();
    await failure.scrollIntoViewIfNeeded();
    expect(await overflowsSideways(page, '.update-banner *', '.update-banner')).toBe(false);
    await screenshot(page, `banner-failure-${mode}`);
    await expectAccessible(page, `banner with a long failure at ${mode}`);

    await page.getByRole('navigation').getByRole('button', { name: 'Plans' }).click();
    const recent = page.getByRole('region', { name: 'Recent activity' });
    await recent.waitFor();
    await recent.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    const modelWidths = await page.locator('.usage-model').evaluateAll((els) => els.map((el) => el.getBoundingClientRect().width));
    expect(Math.min(...modelWidths)).toBeGreaterThan(40);
    expect(await overflowsSideways(page, '.usage-recent-row > *', 'main')).toBe(false);
    await screenshot(page, `plans-${mode}`);
    await expectAccessible(page, `plans at ${mode}`);
  });

  test('the Downloads section with a wrong limit and a limit the launcher did not take', async () => {
    const { page, host } = await openSignedIn(stack, view);
    await page.getByRole('navigation').getByRole('button', { name: 'Account' }).click();
    const section = page.getByRole('region', { name: 'Downloads' });
    const field = section.getByRole('textbox', { name: 'Speed limit in MB/s' });
    await field.fill('fast');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('Enter the speed as a number in MB/s, such as 2.5.').waitFor();
    await host.fail('set_download_limit', 'Command set_download_limit not found');
    await field.fill('12.5');
    await field.press('Enter');
    await section.getByText('Your setting is saved, but Corvane could not apply it to downloads.').waitFor();
    await section.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    expect(await overflowsSideways(page, '.account-downloads *', '.account-downloads')).toBe(false);
    await screenshot(page, `account-downloads-${mode}`);
    await expectAccessible(page, `downloads section at ${mode}`);
  });

  test('the download states of the cards', async () => {
    await stack.service.publishAppRelease({ slug: 'ledger', version: '0.2.0' });
    const { page, host } = await openSignedIn(stack, {
      ...view,
      // Orbit Chat kept half a download from before; Ledger Lite finds the disk full.
      beforeLoad: (p) =>
        p.addInitScript(() => {
          const host = window.__CORVANE_STANDIN__!;
          host.handle('partial_download', (args) => (args.slug === 'orbit' ? { pct: 47, downloaded: 47 * 2 ** 20, total: 100 * 2 ** 20 } : null));
          host.handle('check_disk_space', (args) =>
            args.slug === 'ledger'
              ? { size: 2 ** 30, needed: 2 ** 30, free: 300 * 2 ** 20, kept: 120 * 2 ** 20, enough: false }
              : { size: null, needed: 0, free: null, kept: 0, enough: true },
          );
        }),
    });
    await holdDownloads(page);
    const tempo = card(page, 'Tempo Timer');
    await tempo.getByRole('button', { name: 'Install' }).click();
    await expect.poll(() => host.commands()).toContain('download_and_run');
    // Four seconds at 1.5 MB/s: the speed and the time left are shown.
    await page.evaluate(async () => {
      const MB = 2 ** 20;
      for (let tick = 0; tick <= 16; tick++) {
        const downloaded = 20 * MB + tick * 0.375 * MB;
        window.__CORVANE_STANDIN__!.emit('download-progress', { slug: 'tempo', pct: Math.floor((downloaded * 100) / (240 * MB)), downloaded, total: 240 * MB });
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    });
    await tempo.getByText(/left$/).waitFor();

    const quill = card(page, 'Quill Notes');
    await quill.getByRole('button', { name: 'Install' }).click();
    await expect.poll(async () => (await host.calls()).filter((c) => c.cmd === 'download_and_run').length).toBe(2);
    await host.emit('download-queued', { slug: 'quill', position: 2 });
    await quill.getByText('Queued, 1 download ahead', { exact: true }).waitFor();

    await card(page, 'Orbit Chat').getByRole('button', { name: 'Resume 47%' }).waitFor();
    const ledger = card(page, 'Ledger Lite');
    await ledger.getByRole('button', { name: 'Install' }).click();
    await ledger.getByRole('alert').getByText(/^Not enough disk space/).waitFor();

    expect(await overflowsSideways(page, '.app-card *', 'main')).toBe(false);
    await expectAccessible(page, `download states at ${mode}`);
    for (const [name, shot] of [
      ['Tempo Timer', 'downloading'],
      ['Quill Notes', 'queued'],
      ['Orbit Chat', 'paused'],
      ['Ledger Lite', 'disk-full'],
    ] as const) {
      await card(page, name).scrollIntoViewIfNeeded();
      await screenshot(page, `card-${shot}-${mode}`);
    }
  });

  test('Verify, Repair and Reinstall', async () => {
    const installed = (slug: string, version: string, fileName: string) =>
      JSON.stringify({ version, path: `/apps/${slug}/${fileName}`, sha256: 'ab'.repeat(32), fileName });
    const { page } = await openSignedIn(stack, {
      ...view,
      storage: {
        cv_installed_tempo: installed('tempo', '0.9.0', 'tempo-0.9.0.sh'),
        cv_installed_quill: installed('quill', '1.4.2', 'quill-1.4.2.sh'),
        'cv_installed_pixel-forge': installed('pixel-forge', '2.0.1', 'pixel-forge-setup-2.0.1.sh'),
      },
      host: { failing: { run_file: 'No such file or directory (os error 2)' } },
      beforeLoad: (p) =>
        p.addInitScript(() => {
          const found: Record<string, string> = { tempo: 'intact', 'pixel-forge': 'damaged', quill: 'missing' };
          window.__CORVANE_STANDIN__!.handle('verify_app', (args) => ({ state: found[String(args.slug)], path: `/apps/${String(args.slug)}` }));
        }),
    });
    await card(page, 'Tempo Timer').getByRole('button', { name: 'Verify' }).click();
    await card(page, 'Tempo Timer').getByText('The file of Tempo Timer is intact.').waitFor();
    await card(page, 'Pixel Forge').getByRole('button', { name: 'Verify' }).click();
    await card(page, 'Pixel Forge').getByRole('button', { name: 'Repair' }).waitFor();
    await card(page, 'Quill Notes').getByRole('button', { name: 'Open' }).click();
    await card(page, 'Quill Notes').getByRole('button', { name: 'Reinstall' }).waitFor();

    expect(await overflowsSideways(page, '.app-card *', 'main')).toBe(false);
    await expectAccessible(page, `file checks at ${mode}`);
    for (const [name, shot] of [
      ['Tempo Timer', 'intact'],
      ['Pixel Forge', 'repair'],
      ['Quill Notes', 'reinstall'],
    ] as const) {
      await card(page, name).scrollIntoViewIfNeeded();
      await screenshot(page, `card-${shot}-${mode}`);
    }
  });

  test('the required update with a long failure can be scrolled to its end', async () => {
    await stack.service.publishLauncherRelease({ version: '0.5.0', minimumVersion: '0.5.0' });
    const { page, host } = await openSignedIn(stack, { ...view, host: { replies: { 'updater.check': found } } });
    await host.fail('updater.download_and_install', LONG_FAILURE);
    const overlay = page.getByRole('alertdialog', { name: 'Update required' });
    await overlay.getByRole('button', { name: 'Update now' }).click();
    const failure = overlay.getByRole('alert');
    await failure.waitFor();
    await page.locator('.update-overlay').evaluate((el) => el.scrollTo(0, el.scrollHeight));
    const bottom = await failure.evaluate((el) => el.getBoundingClientRect().bottom);
    expect(bottom).toBeLessThanOrEqual(view.viewport.height);
    expect(await overflowsSideways(page, '.update-overlay-card *', '.update-overlay-card')).toBe(false);
    await screenshot(page, `update-required-failure-${mode}`);
    await expectAccessible(page, `required update with a long failure at ${mode}`);
  });
});
