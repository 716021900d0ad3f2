// A user's whole path through the real launcher window: sign in, install an
// app (download, verify, start), find it under My apps, open it again,
// uninstall it, and sign out with the install records kept.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { Launcher, waitFor } from '../lib/launcher.mjs';
import { Profile } from '../lib/profile.mjs';
import { startDemoService } from '../lib/stack.mjs';

let stack;
let launcher;
const profile = new Profile('journey');

before(async () => {
  stack = await startDemoService();
  launcher = await Launcher.open(profile);
});

after(async () => {
  await launcher?.close();
  await stack?.service.close();
});

const runsOf = (slug) => profile.demoRuns.filter((line) => line.startsWith(`${slug} `));

test('a fresh profile shows the sign-in screen', async () => {
  await launcher.waitText('Sign in with Google');
  await launcher.screenshot('01-sign-in');
});

test('signing in with the demo account shows the catalogue', async () => {
  await signIn(launcher, stack.email, stack.password);
  await launcher.waitText('Quill Notes');
  await launcher.screenshot('02-catalogue');
});

test('Install downloads, verifies and starts the app, then offers Open and Uninstall', async () => {
  const install = await cardButton(launcher, 'Quill Notes', 'Install');
  await install.click();
  await launcher.screenshot('03-installing');
  await cardButton(launcher, 'Quill Notes', 'Open');
  await waitFor(() => runsOf('quill').length === 1, 'the app to start');
  assert.ok(existsSync(profile.appFolder('quill')), 'the app folder holds the download');
  await launcher.screenshot('04-installed');
});

test('My apps lists the installed app', async () => {
  await launcher.click('My apps');
  await launcher.waitText('Quill Notes');
  const text = await cardText(launcher, 'Quill Notes');
  assert.match(text, /Open/);
  await launcher.screenshot('05-my-apps');
});

test('Open starts the app again', async () => {
  await (await cardButton(launcher, 'Quill Notes', 'Open')).click();
  await waitFor(() => runsOf('quill').length === 2, 'the app to start again');
});

test('Uninstall ends the app, removes its folder and leaves the card installable', async () => {
  await (await cardButton(launcher, 'Quill Notes', 'Uninstall')).click();
  await launcher.waitText('Uninstall Quill Notes?');
  await launcher.screenshot('06-uninstall-confirm');
  const dialogButtons = await launcher.driver.findElements(launcher.byText('Uninstall', 'button'));
  await dialogButtons[dialogButtons.length - 1].click();
  await cardButton(launcher, 'Quill Notes', 'Install');
  await waitFor(() => !existsSync(profile.appFolder('quill')), 'the app folder to go');
  await launcher.screenshot('07-uninstalled');
});

test('an installer-named app shows the manual-removal line after uninstall', async () => {
  await launcher.click('Discover');
  await (await cardButton(launcher, 'Pixel Forge', 'Install')).click();
  await cardButton(launcher, 'Pixel Forge', 'Open');
  await (await cardButton(launcher, 'Pixel Forge', 'Uninstall')).click();
  await launcher.waitText('Uninstall Pixel Forge?');
  const dialogButtons = await launcher.driver.findElements(launcher.byText('Uninstall', 'button'));
  await dialogButtons[dialogButtons.length - 1].click();
  await launcher.waitText("Removed from Corvane. If it's still in Windows, remove it via Settings → Apps.");
  await launcher.screenshot('08-manual-removal');
});

test('sign-out returns to sign-in and keeps install records', async () => {
  await (await cardButton(launcher, 'Orbit Chat', 'Install')).click();
  await cardButton(launcher, 'Orbit Chat', 'Open');
  await launcher.click('Account');
  await launcher.click('Sign out');
  await launcher.waitText('Sign out?');
  const buttons = await launcher.driver.findElements(launcher.byText('Sign out', 'button'));
  await buttons[buttons.length - 1].click();
  await launcher.waitText('Sign in with Google');
  const record = await launcher.script("return localStorage.getItem('cv_installed_orbit')");
  assert.ok(record, 'the install record survives sign-out');
  assert.equal(existsSync(profile.sharedAuthFile), false, 'the shared sign-in file is removed');
  await signIn(launcher, stack.email, stack.password);
  await cardButton(launcher, 'Orbit Chat', 'Open');
});
