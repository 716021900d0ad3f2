// The shell while the service cannot be reached, as a zoomed, high-contrast
// or screen-reader user meets it: the banner, the kept cards with what waits
// for the service, and an installed app the catalogue withdrew (screenshots
// offline-shell-<mode> and offline-withdrawn-<mode>, with the audit).
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { expectAccessible } from './audit';
import { card } from './signedIn';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

const MODES = [
  ['100', { viewport: { width: 900, height: 600 } }],
  ['200', { viewport: { width: 450, height: 300 }, deviceScaleFactor: 2 }],
  ['forced', { viewport: { width: 900, height: 600 }, forcedColors: true }],
] as const;

const installed = (version: string, slug: string, name: string) =>
  JSON.stringify({ version, path: `/home/user/.local/share/com.corvane.app/apps/${slug}/${slug}.sh`, name });

// What an earlier launch kept: the catalogue as the service lists it now, and
// the last entry of an installed app it has since withdrawn.
async function keptStorage(): Promise<Record<string, string>> {
  const { apps } = (await (await fetch(`${stack.service.url}/api/apps`)).json()) as { apps: unknown[] };
  const retired = [{ id: 99, slug: 'zed', name: 'Zed Sketch', latest: [{ platform: 'WINDOWS', channel: 'STABLE', version: '1.2.0' }] }];
  return {
    cv_catalogue: JSON.stringify({ readAt: '2026-12-17T21:05:00.000Z', apps, retired }),
    cv_user: JSON.stringify({ email: 'demo@corvane.dev' }),
    cv_installed_tempo: installed('0.9.0', 'tempo', 'Tempo Timer'),
    cv_installed_quill: installed('1.0.0', 'quill', 'Quill Notes'),
    cv_installed_zed: installed('1.2.0', 'zed', 'Zed Sketch'),
  };
}

const overflowsSideways = (page: Page) =>
  page.evaluate(() => {
    const main = document.querySelector('main')!;
    const right = main.getBoundingClientRect().right + 0.5;
    return main.scrollWidth > main.clientWidth || [...document.querySelectorAll('.offline-banner *, .app-card')].some((el) => el.getBoundingClientRect().right > right);
  });

describe.each(MODES)('at %s', (mode, view) => {
  test('the offline shell and a withdrawn app', async () => {
    const storage = await keptStorage();
    stack.service.setOutage({ drop: true });
    try {
      const { page, host } = await stack.open({ ...view, token: stack.service.issueToken(), storage });
      page.setDefaultTimeout(10_000);
      const banner = page.getByRole('status').filter({ hasText: 'Offline since' });
      await banner.waitFor();
      expect(await banner.textContent()).toMatch(/^Offline since Dec 17, 2026, \d{1,2}:05 [AP]M/);
      const install = card(page, 'Orbit Chat').getByRole('button', { name: 'Install' });
      expect(await install.getAttribute('aria-disabled')).toBe('true');
      expect(await overflowsSideways(page)).toBe(false);
      await screenshot(page, `offline-shell-${mode}`);
      await expectAccessible(page, `offline shell at ${mode}`);

      await page.getByRole('navigation').getByRole('button', { name: 'My apps' }).click();
      const zed = card(page, 'Zed Sketch');
      await zed.getByText('No longer in the catalogue').waitFor();
      // The installed Quill has an update it cannot fetch now, and still opens.
      await card(page, 'Quill Notes').getByText('Update to 1.4.2 needs the Corvane service, which is not answering.').waitFor();
      await zed.getByRole('button', { name: 'Open' }).click();
      await expect.poll(() => host.commands()).toContain('run_file');
      await zed.scrollIntoViewIfNeeded();
      expect(await overflowsSideways(page)).toBe(false);
      await screenshot(page, `offline-withdrawn-${mode}`);
      await expectAccessible(page, `withdrawn app offline at ${mode}`);
    } finally {
      stack.service.setOutage({});
    }
  });
});
