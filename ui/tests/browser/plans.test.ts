import { describe, expect, test } from 'vitest';

import { openSignedIn } from './signedIn';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();
describe('plans page', () => {
  // What the refusal says and that "Sign in again" ends the session are
  // checked in MainShell.test.tsx; here the refusal is drawn and audited.
  test('refused for want of a session, as drawn', async () => {
    const { page } = await openSignedIn(stack);
    // The service forgets every session: the token held is refused from now on.
    stack.service.reset();
    await page.getByRole('button', { name: 'Plans' }).click();
    await page.getByRole('alert').getByText('Not signed in').waitFor();
    await screenshot(page, 'plans-sign-in-again');
    await expectAccessible(page, 'plans-sign-in-again');
  });

  test('shows the demo account\u2019s credits, allowance, top-up, tiles and recent activity', async () => {
    const { page } = await openSignedIn(stack);
    await page.getByRole('button', { name: 'Plans' }).click();
    const balance = page.getByRole('region', { name: 'AI credits' });
    await balance.waitFor();

    // The demo account: allowance 2000 with 653.9 used, 1250 top-up credits.
    const text = await balance.innerText();
    expect(text).toContain('2,596.1');
    expect(text).toContain('1,346.1 / 2,000 left');
    expect(text).toContain('+ 1,250 top-up credits (never expire)');
    expect(text).toMatch(/Resets on [A-Z][a-z]+ 1/);
    expect(await balance.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('67');
    expect(await page.getByText('653.9 credits').count()).toBe(1);
    expect(await page.getByText('223', { exact: true }).count()).toBe(1);

    const rows = page.getByRole('region', { name: 'Recent activity' }).getByRole('listitem');
    expect(await rows.count()).toBe(8);
    expect(await rows.first().innerText()).toMatch(/^claude-sonnet-4\.5\s+[\d.]+ cr · [A-Z][a-z]{2} \d{1,2}, \d{2}:\d{2} (AM|PM)$/);
    await screenshot(page, 'plans');
    await expectAccessible(page, 'plans');
  });
});
