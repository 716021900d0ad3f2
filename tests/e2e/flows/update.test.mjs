// The launcher's own update, from a release the demo service publishes with a
// signature made now by the minisign tool: the optional banner, What's new,
// the required overlay, and "Update now" ending the launcher with status 0
// after starting the downloaded installer. On Linux the installer is a
// script that records its arguments; on Windows it is the real NSIS
// installer, which replaces the installed launcher and starts the new one.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { waitFor } from '../lib/launcher.mjs';
import { startDemoService } from '../lib/stack.mjs';
import { Launcher, onWindows, Profile } from '../lib/target.mjs';
import { nextReleaseBinary, runSilently, standinTestInstaller, windowsBuild } from '../lib/wine.mjs';

let stack;
const profile = new Profile('update');
// The installer records its arguments (Linux).
const installerLog = join(profile.root, 'installer.log');
const release = (fields) => ({
  ...fields,
  fileBase64: Buffer.from(`#!/bin/sh\nprintf '%s\\n' "$*" > '${installerLog}'\n`).toString('base64'),
});

before(async () => {
  stack = await startDemoService();
});
after(async () => {
  profile.endPrograms();
  await stack?.service.close();
});

test('a newer release shows the banner, and What\'s new lists the changelog', async () => {
  await stack.control('launcher-release', release({ version: '0.5.0' }));
  const launcher = await Launcher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await launcher.waitText('Corvane 0.5.0 is available.');
    await launcher.waitText('Install & restart', { tag: 'button' });
    await launcher.screenshot('20-update-banner');

    await launcher.click('v0.4.0 · What\'s new');
    await launcher.waitText('What\'s new');
    await launcher.waitText('Current');
    await launcher.waitText('v0.3.2');
    await launcher.screenshot('21-whats-new');
  } finally {
    await launcher.close();
  }
});

test('a minimum version above the running one requires the update, which ends the launcher with status 0', { skip: onWindows && 'on Windows the real installer takes this path (next test)' }, async () => {
  await stack.control('launcher-release', release({ version: '0.5.0', minimumVersion: '0.5.0' }));
  const launcher = await Launcher.open(profile);
  try {
    await launcher.waitText('Update required');
    await launcher.screenshot('22-update-required');
    const updateNow = await launcher.waitText('Update now', { tag: 'button' });
    // The launcher may end before the driver has answered the click.
    await updateNow.click().catch(() => {});
    assert.equal(await launcher.exitStatus(30000), 0);
    await waitFor(() => {
      try {
        return readFileSync(installerLog, 'utf8').length > 0;
      } catch {
        return false;
      }
    }, 'the installer to run');
    assert.match(readFileSync(installerLog, 'utf8'), /^\/P \/R \/UPDATE \/ARGS/);
  } finally {
    await launcher.close();
  }
});

// The launcher installed by the NSIS installer (scripts/windows/package,
// packaging/windows/installer.nsi) updates itself with the next release's
// installer of the same build, both with the stand-in loader beside the
// launcher (standinTestInstaller in wine.mjs).
test('on Windows, the required update runs the NSIS installer, which replaces the installed launcher and starts the new version, signed in', { skip: !onWindows && 'Windows only', timeout: 300000 }, async () => {
  const current = standinTestInstaller(join(windowsBuild, 'corvane.exe'), '0.4.0');
  const next = standinTestInstaller(nextReleaseBinary, '0.5.0');
  runSilently(profile, current.installer);
  const installed = join(profile.installFolder, 'corvane.exe');
  assert.deepEqual(readFileSync(installed), readFileSync(current.executable));
  await stack.control('launcher-release', {
    version: '0.5.0',
    minimumVersion: '0.5.0',
    fileName: 'Corvane_0.5.0_x64-setup.exe',
    fileBase64: readFileSync(next.installer).toString('base64'),
  });
  const launcher = await Launcher.open(profile, { binary: installed });
  try {
    // Signed in by the first test: the same profile, under Local AppData.
    await launcher.waitText('Update required');
    await launcher.screenshot('22-update-required');
    const updateNow = await launcher.waitText('Update now', { tag: 'button' });
    await updateNow.click().catch(() => {});
    assert.equal(await launcher.exitStatus(60000), 0);

    // The installer (passive, /UPDATE) replaces the files and starts the
    // new version (/R), whose web view comes through the same relay.
    await waitFor(() => launcher.relay.opened >= 2, 'the new version to open its web view', 90000);
    await launcher.relay.ready;
    await launcher.reattach();
    await launcher.waitText("v0.5.0 · What's new", { tag: 'button', timeoutMs: 30000 });
    await launcher.waitText('All apps');
    assert.equal((await launcher.driver.findElements(launcher.byText('Update required'))).length, 0);
    await launcher.screenshot('23-after-nsis-update');
    assert.deepEqual(readFileSync(installed), readFileSync(next.executable));
  } finally {
    await launcher.close();
    if (existsSync(join(profile.installFolder, 'uninstall.exe'))) runSilently(profile, join(profile.installFolder, 'uninstall.exe'));
  }
});
