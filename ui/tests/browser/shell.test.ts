import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { DEMO_EMAIL } from '../../../service/server.mjs';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile, type OpenOptions } from './stack';

const stack = stackForThisFile();

// Opens the page signed in as the demo account.
async function openShell(options: OpenOptions = {}) {
  const opened = await stack.open({ token: stack.service.issueToken(), ...options });
  await opened.page.getByText(DEMO_EMAIL).waitFor();
  return opened;
}

const nav = (page: Page, name: string) => page.getByRole('navigation').getByRole('button', { name, exact: true }).click();
const main = (page: Page) => page.getByRole('main');

// The visible state under the heading of the catalogue page shown.
async function catalogueState(page: Page) {
  return main(page).evaluate((m) => {
    const section = m.querySelector('section');
    return {
      heading: section?.querySelector('h1')?.textContent,
      body: [...(section?.children ?? [])]
        .slice(1)
        .map((el) => (el.className === 'catalogue-grid' ? `${el.children.length} cards` : el.textContent))
        .filter((text) => text !== ''),
    };
  });
}

describe('catalogue pages', () => {
  test('show "Loading…" until the catalogue arrives, then its cards; My apps shows every installed app', async () => {
    stack.service.setAppsMode({ delayMs: 2500 });
    const { page } = await openShell({ storage: { cv_installed_tempo: '{"version":"0.9.0","path":"/apps/tempo/tempo-0.9.0.sh"}', cv_installed_gone: '{"version":"1","path":"/x"}' } });
    expect(await catalogueState(page)).toEqual({ heading: 'All apps', body: ['Loading…'] });
    await nav(page, 'My apps');
    expect(await catalogueState(page)).toEqual({ heading: 'My apps', body: ['Loading…'] });
    await main(page).getByText('Tempo Timer').waitFor();
    // The record of an app the catalogue does not list gets a plain card after the others.
    expect(await catalogueState(page)).toEqual({ heading: 'My apps', body: ['2 cards'] });
    expect(await main(page).locator('.app-card-name').allTextContents()).toEqual(['Tempo Timer', 'gone']);
    await nav(page, 'Discover');
    expect(await catalogueState(page)).toEqual({ heading: 'All apps', body: ['6 cards'] });

    // Three columns fit the main area of the default window (784 pixels).
    const columns = await page.locator('.catalogue-grid').evaluate((g) => getComputedStyle(g).gridTemplateColumns.split(' ').length);
    expect(columns).toBe(3);
    await page.getByRole('button', { name: "v0.4.0 · What's new" }).waitFor();
    await screenshot(page, 'shell-catalogue');
    await expectAccessible(page, 'the catalogue');
  });

  test.each([
    ['with a message', { mode: 'fail' as const, status: 503, error: 'Catalogue is down for maintenance' }, 'Catalogue is down for maintenance'],
    ['without a message', { mode: 'fail' as const, status: 500, error: null }, 'Request failed (500)'],
  ])('show a failure %s on both pages, without asking again', async (_name, mode, message) => {
    stack.service.setAppsMode(mode);
    const { page } = await openShell();
    await main(page).getByText(message).waitFor();
    const failed = `${message}Try again`;
    await nav(page, 'My apps');
    expect(await catalogueState(page)).toEqual({ heading: 'My apps', body: [failed] });
    await nav(page, 'Plans');
    await nav(page, 'Discover');
    expect(await catalogueState(page)).toEqual({ heading: 'All apps', body: [failed] });
    expect(stack.service.requests.filter((r) => r.path === '/api/apps' && r.method === 'GET')).toHaveLength(await appsLoads(page));
    if (mode.error) {
      await screenshot(page, 'shell-error');
      await expectAccessible(page, 'the catalogue failure');
    }

    // Trying again asks once more, and shows the catalogue once it answers.
    stack.service.setAppsMode({});
    await main(page).getByRole('button', { name: 'Try again' }).click();
    await main(page).locator('.catalogue-grid').waitFor();
  });

  test('leave out catalogue entries no card can be drawn from, counting them in one line', async () => {
    stack.service.setAppsMode({ mode: 'malformed' });
    const { page } = await openShell();
    await main(page).locator('.catalogue-grid').waitFor();
    expect(await catalogueState(page)).toEqual({ heading: 'All apps', body: ['5 cards', '3 catalogue entries could not be shown.'] });
    await screenshot(page, 'shell-malformed-catalogue');
    await expectAccessible(page, 'a malformed catalogue');
    await nav(page, 'Account');
    await main(page).getByRole('button', { name: 'Sign out' }).waitFor();
  });

  test('a page that fails to draw shows a failure text in its place, with sign-out within reach', async () => {
    const { page } = await openShell({
      // The Plans page module, replaced by one that throws while drawing.
      beforeLoad: (p) =>
        p.route(/\/src\/features\/plans\/PlansPage\.tsx/, (route) =>
          route.fulfill({ contentType: 'text/javascript', body: "export function PlansPage() { throw new Error('drawing failed'); }" }),
        ),
    });
    await main(page).locator('.catalogue-grid').waitFor();
    await nav(page, 'Plans');
    await main(page).getByRole('alert').getByText('This page could not be shown.').waitFor();
    await screenshot(page, 'shell-page-failure');
    await expectAccessible(page, 'a page failure');
    // The sidebar still works: another page draws, and coming back tries again.
    await nav(page, 'Account');
    await main(page).getByRole('heading', { name: 'Account' }).waitFor();
    await nav(page, 'Plans');
    await main(page).getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBeNull();
  });

  test('show the empty texts for an empty catalogue', async () => {
    stack.service.setAppsMode({ mode: 'empty' });
    const { page } = await openShell({ storage: { cv_installed_quill: '{"version":"1.4.2","path":"/q"}' } });
    await main(page).getByText('No apps published yet.').waitFor();
    // The same size as every other status line.
    expect(await main(page).getByText('No apps published yet.').evaluate((el) => getComputedStyle(el).fontSize)).toBe('14px');
    await screenshot(page, 'shell-empty');
    // The installed app is still listed, as one the catalogue withdrew.
    await nav(page, 'My apps');
    expect(await catalogueState(page)).toEqual({ heading: 'My apps', body: ['1 cards'] });
    await main(page).getByText('No longer in the catalogue').waitFor();
  });

  test('fall back to one column on a narrow window, and put the sidebar above the page when even that does not fit', async () => {
    const { page } = await openShell({ viewport: { width: 560, height: 500 } });
    const grid = main(page).locator('.catalogue-grid');
    await grid.waitFor();
    const layout = () =>
      page.evaluate(() => {
        const m = document.querySelector('main')!;
        const g = document.querySelector('.catalogue-grid')!;
        return {
          columns: getComputedStyle(g).gridTemplateColumns.split(' ').map(parseFloat),
          sideways: m.scrollWidth > m.clientWidth,
          sidebar: document.querySelector('aside')!.getBoundingClientRect().width,
        };
      });
    expect(await layout()).toEqual({ columns: [304], sideways: false, sidebar: 208 });
    await page.setViewportSize({ width: 400, height: 500 });
    expect(await layout()).toEqual({ columns: [368], sideways: false, sidebar: 400 });
  });

  test('My apps is empty with a catalogue but no install records', async () => {
    const { page } = await openShell();
    await main(page).locator('.catalogue-grid').waitFor();
    await nav(page, 'My apps');
    expect(await catalogueState(page)).toEqual({ heading: 'My apps', body: ['No installed apps yet.'] });
  });
});

// Under the development server each shell start-up runs twice (React's strict
// mode), so the number of catalogue loads to expect is read from the host log:
// every shell start asks the host for the version once.
async function appsLoads(page: Page): Promise<number> {
  return page.evaluate(() => window.__CORVANE_STANDIN__!.calls.filter((c) => c.cmd === 'app.version').length);
}

describe('sidebar', () => {
  test('has no version button until the host answers, and cuts a long e-mail with an ellipsis', async () => {
    const email = 'a.very.long.address.for.testing.the.sidebar@corvane.dev';
    const register = await fetch(`${stack.service.url}/api/auth/register`, {
      method: 'POST',
      body: JSON.stringify({ email, password: 'long-enough' }),
    });
    const { token } = (await register.json()) as { token: string };
    const { page } = await stack.open({ token, host: { version: null } });
    const shown = page.locator('.sidebar-email');
    await shown.waitFor();
    expect(await shown.evaluate((el) => [el.textContent, el.scrollWidth > el.clientWidth, getComputedStyle(el).textOverflow])).toEqual([email, true, 'ellipsis']);
    await main(page).locator('.catalogue-grid').waitFor();
    expect(await page.getByRole('button', { name: /What's new/ }).count()).toBe(0);
  });

  test('marks the current page and switches pages without reloading the catalogue', async () => {
    const { page } = await openShell();
    await main(page).locator('.catalogue-grid').waitFor();
    const current = () => page.locator('[aria-current=page]').textContent();
    expect(await current()).toBe('Discover');
    await nav(page, 'Account');
    expect(await current()).toBe('Account');
    await main(page).getByRole('heading', { name: 'Account' }).waitFor();
    await nav(page, 'Plans');
    await main(page).getByRole('heading', { name: 'Plans' }).waitFor();
    expect(stack.service.requests.filter((r) => r.path === '/api/apps' && r.method === 'GET')).toHaveLength(await appsLoads(page));
  });
});
