// The launcher without its service: installed apps still open from My apps
// after a restart with the service down, the page notices the service coming
// back without a restart, and an app the catalogue withdraws stays openable
// and uninstallable. Runs on Linux and, through target.mjs, under Wine.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { test } from 'node:test';

import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { By, waitFor } from '../lib/launcher.mjs';
import { launcherForThisFile } from '../lib/stack.mjs';
import { Launcher } from '../lib/target.mjs';

const run = launcherForThisFile('offline');
const { profile } = run;

const runsOf = (slug) => profile.demoRuns.filter((line) => line.startsWith(`${slug} `));
const OFFLINE_BANNER = By.xpath("//p[starts-with(normalize-space(.), 'Offline since ')]");
const bannerShown = async () => (await run.launcher.driver.findElements(OFFLINE_BANNER)).length > 0;

async function restart() {
  await run.launcher.close();
  run.launcher = await Launcher.open(profile);
}

test('an app installed with the service opens from My apps after a restart without it', { timeout: 180000 }, async () => {
  await signIn(run.launcher, run.stack.email, run.stack.password);
  await (await cardButton(run.launcher, 'Tempo Timer', 'Install')).click();
  await cardButton(run.launcher, 'Tempo Timer', 'Open');
  await waitFor(() => runsOf('tempo').length === 1, 'the app to start');

  // The service stops (connections refused), and the launcher starts again.
  await run.stack.service.pause();
  await restart();
  await run.launcher.find(OFFLINE_BANNER, 30000);
  // The kept catalogue: install waits and says why.
  const install = await cardButton(run.launcher, 'Quill Notes', 'Install');
  assert.equal(await install.getAttribute('aria-disabled'), 'true');
  assert.match(await cardText(run.launcher, 'Quill Notes'), /Installing needs the Corvane service/);
  await run.launcher.screenshot('offline-01-all-apps');

  await run.launcher.click('My apps');
  await (await cardButton(run.launcher, 'Tempo Timer', 'Open')).click();
  await waitFor(() => runsOf('tempo').length === 2, 'the app to start without the service');
  await run.launcher.screenshot('offline-02-my-apps');
});

test('the service coming back refreshes the page and clears the banner without a restart', { timeout: 120000 }, async () => {
  await run.stack.service.resume();
  // Nothing tells the page but its own tries (2 s, then 5, 15, 30, and
  // every 60 s), so the next one may be a minute away.
  await waitFor(async () => !(await bannerShown()), 'the offline banner to go', 75000);
  await run.launcher.click('Discover');
  const install = await cardButton(run.launcher, 'Quill Notes', 'Install');
  assert.equal(await install.getAttribute('aria-disabled'), null);
  await run.launcher.screenshot('offline-03-back');
});

test('an installed app the catalogue withdraws stays in My apps with Open and Uninstall', { timeout: 180000 }, async () => {
  await run.stack.control('withdraw', { slug: 'tempo' });
  await restart();
  await run.launcher.waitText('Quill Notes');
  assert.equal((await run.launcher.driver.findElements(run.launcher.byText('Tempo Timer'))).length, 0, 'the catalogue no longer lists it');

  await run.launcher.click('My apps');
  await run.launcher.waitText('No longer in the catalogue');
  await run.launcher.waitText('installed v0.9.0');
  await (await cardButton(run.launcher, 'Tempo Timer', 'Open')).click();
  await waitFor(() => runsOf('tempo').length === 3, 'the withdrawn app to start');
  await run.launcher.screenshot('offline-04-withdrawn');

  await (await cardButton(run.launcher, 'Tempo Timer', 'Uninstall')).click();
  await run.launcher.waitText('Uninstall Tempo Timer?');
  const dialogButtons = await run.launcher.driver.findElements(run.launcher.byText('Uninstall', 'button'));
  await dialogButtons[dialogButtons.length - 1].click();
  await run.launcher.waitText('Not installed');
  await waitFor(() => !existsSync(profile.appFolder('tempo')), 'the app folder to go');
});
