// Opens the launcher page already signed in (a token the demo service issued,
// restored from local storage) and waits for the catalogue.
import type { Locator, Page } from 'playwright-core';

import type { OpenedPage, OpenOptions, Stack } from './stack';

export async function openSignedIn(stack: Stack, options: OpenOptions = {}): Promise<OpenedPage> {
  const opened = await stack.open({ token: stack.service.issueToken(), ...options });
  // Fail a step well inside the test's own time limit, with the step named.
  opened.page.setDefaultTimeout(10_000);
  await opened.page.getByRole('heading', { name: 'All apps' }).waitFor();
  await opened.page.locator('.app-card').first().waitFor();
  return opened;
}

export const card = (page: Page, name: string): Locator => page.getByRole('article', { name });

export const installRecord = (page: Page, slug: string) =>
  page.evaluate((key) => {
    const raw = localStorage.getItem(key);
    return raw === null ? null : (JSON.parse(raw) as unknown);
  }, `cv_installed_${slug}`);

export const record = (version: string, path: string) => JSON.stringify({ version, path });

export const appPath = (slug: string, fileName: string) =>
  `/home/user/.local/share/com.corvane.app/apps/${slug}/${fileName}`;

// Keeps download_and_run waiting until the test calls window.__finishDownload
// (with the path) or window.__failDownload (with the host's error text).
export async function holdDownloads(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    window.__CORVANE_STANDIN__!.handle(
      'download_and_run',
      () =>
        new Promise((resolve, reject) => {
          w.__finishDownload = resolve;
          w.__failDownload = reject;
        }),
    );
  });
}

export const finishDownload = (page: Page, path: string) =>
  page.evaluate((p) => (window as unknown as { __finishDownload: (p: string) => void }).__finishDownload(p), path);
