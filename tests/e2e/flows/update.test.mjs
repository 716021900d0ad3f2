// The launcher's own update, from a release the demo service publishes with a
// signature made now by the minisign tool: the optional banner, What's new,
// the required overlay, and "Update now" ending the launcher with status 0
// after starting the downloaded installer.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { waitFor } from '../lib/launcher.mjs';
import { startDemoService } from '../lib/stack.mjs';
import { Launcher, onWindows, Profile } from '../lib/target.mjs';
import { recorderBinary } from '../lib/wine.mjs';

let stack;
const profile = new Profile('update');
// The installer records its arguments: a shell script on Linux, the
// windowed stand-in program (an .exe, as installers are) on Windows.
const installerLog = onWindows ? profile.runsLog : join(profile.root, 'installer.log');
const installer = onWindows
  ? readFileSync(recorderBinary)
  : Buffer.from(`#!/bin/sh\nprintf '%s\\n' "$*" > '${installerLog}'\n`);
const release = (fields) => ({
  ...fields,
  fileBase64: installer.toString('base64'),
  ...(onWindows ? { fileName: `Corvane_${fields.version}_x64-setup.exe` } : {}),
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

test('a minimum version above the running one requires the update, which ends the launcher with status 0', async () => {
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
    const line = readFileSync(installerLog, 'utf8');
    // Windows records the whole command line: the downloaded installer, then the arguments.
    assert.match(line, onWindows ? /\.exe" \/P \/R \/UPDATE \/ARGS/ : /^\/P \/R \/UPDATE \/ARGS/);
  } finally {
    await launcher.close();
  }
});
