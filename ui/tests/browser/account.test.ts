import { describe, expect, test } from 'vitest';

import { DEMO_PASSWORD } from '../../../service/server.mjs';
import { appPath, installRecord, openSignedIn, record } from './signedIn';
import { expectAccessible } from './audit';
import { screenshot, stackForThisFile } from './stack';

const stack = stackForThisFile();

async function openAccount(storage: Record<string, string> = {}) {
  const opened = await openSignedIn(stack, { storage });
  await opened.page.getByRole('button', { name: 'Account' }).click();
  await opened.page.getByRole('heading', { name: 'Account' }).waitFor();
  return opened;
}

describe('account page', () => {
  test('password change: local checks, the service\u2019s refusal, then success', async () => {
    const { page } = await openAccount();
    const form = page.getByRole('form', { name: 'Change password' });
    const fill = async (current: string, next: string, confirm: string) => {
      await form.getByLabel('Current password').fill(current);
      await form.getByLabel('New password', { exact: true }).fill(next);
      await form.getByLabel('Confirm new password').fill(confirm);
      await form.getByRole('button', { name: 'Change password' }).click();
    };

    await fill(DEMO_PASSWORD, 'short', 'other');
    await form.getByText('New password must be at least 8 characters.').waitFor();
    await screenshot(page, 'account-error');
    await expectAccessible(page, 'account-error');
    await fill(DEMO_PASSWORD, 'long enough 1', 'long enough 2');
    await form.getByText("New passwords don't match.").waitFor();
    await fill('not the password', 'long enough 1', 'long enough 1');
    await form.getByText('Current password is incorrect').waitFor();
    expect(await form.getByLabel('Current password').inputValue()).toBe('not the password');

    await fill(DEMO_PASSWORD, 'long enough 1', 'long enough 1');
    await form.getByText('Password changed.').waitFor();
    for (const label of ['Current password', 'Confirm new password']) {
      expect(await form.getByLabel(label).inputValue()).toBe('');
    }
    expect(await form.getByLabel('New password', { exact: true }).inputValue()).toBe('');
    await screenshot(page, 'account-password-changed');
    await expectAccessible(page, 'account-password-changed');

    const login = await fetch(`${stack.service.url}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: 'demo@corvane.dev', password: 'long enough 1' }),
    });
    expect(login.status).toBe(200);
  });

  test('sign-out asks first, then shows the sign-in screen and keeps install records', async () => {
    const saved = record('0.9.0', appPath('tempo', 'tempo-0.9.0.sh'));
    const { page, host } = await openAccount({ cv_installed_tempo: saved });
    await screenshot(page, 'account');
    await expectAccessible(page, 'account');

    await page.getByRole('button', { name: 'Sign out' }).click();
    const dialog = page.getByRole('dialog', { name: 'Sign out?' });
    await dialog.getByText("You'll need to sign in again to install apps or manage your plan.").waitFor();
    await screenshot(page, 'account-sign-out-confirmation');
    await expectAccessible(page, 'account-sign-out-confirmation');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await dialog.count()).toBe(0);
    expect(await host.sharedAuth()).not.toBeNull();

    await page.getByRole('button', { name: 'Sign out' }).click();
    await dialog.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('button', { name: 'Sign in', exact: true }).waitFor();
    expect(await installRecord(page, 'tempo')).toEqual(JSON.parse(saved));
    expect(await page.evaluate(() => localStorage.getItem('cv_token'))).toBeNull();
    await expect.poll(() => host.sharedAuth()).toBeNull();
  });

  test('the Downloads section keeps the limit, sends it after every load, and says when the launcher did not take it', async () => {
    const { page, host } = await openAccount({ cv_download_limit: '5242880' });
    const section = page.getByRole('region', { name: 'Downloads' });
    const field = section.getByRole('textbox', { name: 'Speed limit in MB/s' });
    const sent = async () =>
      (await host.calls()).filter((c) => c.cmd === 'set_download_limit').map((c) => c.args.bytesPerSecond);
    // Sent once the shell shows, before anyone opens the Account page.
    expect(await sent()).toContain(5_242_880);
    expect(await field.inputValue()).toBe('5');
    expect(await section.getByRole('radio', { name: 'Limit to' }).isChecked()).toBe(true);
    await section.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await screenshot(page, 'account-downloads');
    await expectAccessible(page, 'account-downloads');

    await field.fill('0');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('Enter a speed above 0 MB/s.').waitFor();
    await screenshot(page, 'account-downloads-error');
    await expectAccessible(page, 'account-downloads-error');

    await host.fail('set_download_limit', 'Command set_download_limit not found');
    await field.fill('1.5');
    await field.press('Enter');
    await section.getByText('Your setting is saved, but Corvane could not apply it to downloads.').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('cv_download_limit'))).toBe('1572864');
    await screenshot(page, 'account-downloads-unapplied');
    await expectAccessible(page, 'account-downloads-unapplied');

    // The next load sends the kept limit again.
    await page.reload();
    await page.locator('.app-card').first().waitFor();
    await expect.poll(sent).toContain(1_572_864);
  });
});
