// A user's whole path through the real launcher window: sign in, install an
// app (download, verify, start), find it under My apps, open it again,
// uninstall it, and sign out with the install records kept.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { test } from 'node:test';

import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { waitFor } from '../lib/launcher.mjs';
import { launcherForThisFile } from '../lib/stack.mjs';

const run = launcherForThisFile('journey');
const { profile } = run;

const runsOf = (slug) => profile.demoRuns.filter((line) => line.startsWith(`${slug} `));

test('a fresh profile shows the sign-in screen', async () => {
  await run.launcher.waitText('Sign in with Google');
  await run.launcher.screenshot('01-sign-in');
});

test('signing in with the demo account shows the catalogue', async () => {
  await signIn(run.launcher, run.stack.email, run.stack.password);
  await run.launcher.waitText('Quill Notes');
  await run.launcher.screenshot('02-catalogue');
});

test('Install downloads, verifies and starts the app, then offers Open and Uninstall', async () => {
  const install = await cardButton(run.launcher, 'Quill Notes', 'Install');
  await install.click();
  await run.launcher.screenshot('03-installing');
  await cardButton(run.launcher, 'Quill Notes', 'Open');
  await waitFor(() => runsOf('quill').length === 1, 'the app to start');
  assert.ok(existsSync(profile.appFolder('quill')), 'the app folder holds the download');
  await run.launcher.screenshot('04-installed');
});

test('My apps lists the installed app', async () => {
  await run.launcher.click('My apps');
  await run.launcher.waitText('Quill Notes');
  const text = await cardText(run.launcher, 'Quill Notes');
  assert.match(text, /Open/);
  await run.launcher.screenshot('05-my-apps');
});

test('Open starts the app again', async () => {
  await (await cardButton(run.launcher, 'Quill Notes', 'Open')).click();
  await waitFor(() => runsOf('quill').length === 2, 'the app to start again');
});

test('Uninstall ends the app, removes its folder and leaves the card installable', async () => {
  await (await cardButton(run.launcher, 'Quill Notes', 'Uninstall')).click();
  await run.launcher.waitText('Uninstall Quill Notes?');
  await run.launcher.screenshot('06-uninstall-confirm');
  const dialogButtons = await run.launcher.driver.findElements(run.launcher.byText('Uninstall', 'button'));
  await dialogButtons[dialogButtons.length - 1].click();
  await cardButton(run.launcher, 'Quill Notes', 'Install');
  await waitFor(() => !existsSync(profile.appFolder('quill')), 'the app folder to go');
  await run.launcher.screenshot('07-uninstalled');
});

test('an installer-named app shows the manual-removal line after uninstall', async () => {
  await run.launcher.click('Discover');
  await (await cardButton(run.launcher, 'Pixel Forge', 'Install')).click();
  await cardButton(run.launcher, 'Pixel Forge', 'Open');
  await (await cardButton(run.launcher, 'Pixel Forge', 'Uninstall')).click();
  await run.launcher.waitText('Uninstall Pixel Forge?');
  const dialogButtons = await run.launcher.driver.findElements(run.launcher.byText('Uninstall', 'button'));
  await dialogButtons[dialogButtons.length - 1].click();
  await run.launcher.waitText("Removed from Corvane. If it's still in Windows, remove it via Settings → Apps.");
  await run.launcher.screenshot('08-manual-removal');
});

test('sign-out returns to sign-in and keeps install records', async () => {
  await (await cardButton(run.launcher, 'Orbit Chat', 'Install')).click();
  await cardButton(run.launcher, 'Orbit Chat', 'Open');
  await run.launcher.click('Account');
  await run.launcher.click('Sign out');
  await run.launcher.waitText('Sign out?');
  const buttons = await run.launcher.driver.findElements(run.launcher.byText('Sign out', 'button'));
  await buttons[buttons.length - 1].click();
  await run.launcher.waitText('Sign in with Google');
  const record = await run.launcher.script("return localStorage.getItem('cv_installed_orbit')");
  assert.ok(record, 'the install record survives sign-out');
  assert.equal(existsSync(profile.sharedAuthFile), false, 'the shared sign-in file is removed');
  await signIn(run.launcher, run.stack.email, run.stack.password);
  await cardButton(run.launcher, 'Orbit Chat', 'Open');
});
