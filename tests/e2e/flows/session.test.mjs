// The session across launches: a restart keeps the sign-in and rewrites the
// shared sign-in file; a second launch with a corvane://auth URL signs the
// running window in; the Google button hands the browser the service's page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { sleep, waitFor } from '../lib/launcher.mjs';
import { SERVICE_ORIGIN, startDemoService } from '../lib/stack.mjs';
import { Launcher, Profile, secondLaunch } from '../lib/target.mjs';

let stack;
before(async () => {
  stack = await startDemoService();
});
after(async () => {
  await stack?.service.close();
});

const readSharedAuth = (profile) => JSON.parse(readFileSync(profile.sharedAuthFile, 'utf8'));

test('a restart keeps the session and writes the shared sign-in file again', async () => {
  const profile = new Profile('restart');
  let launcher = await Launcher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    const first = readSharedAuth(profile);
    assert.equal(typeof first.token, 'string');
    await launcher.close();
    await sleep(1100);

    launcher = await Launcher.open(profile);
    await launcher.waitText('All apps');
    await waitFor(() => readSharedAuth(profile).savedAt > first.savedAt, 'the shared sign-in file to be rewritten');
    assert.equal(readSharedAuth(profile).token, first.token);
    await launcher.screenshot('10-restored-session');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('a second launch with a sign-in URL signs the running window in', async () => {
  const profile = new Profile('handover');
  const launcher = await Launcher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');
    const { token } = await stack.control('token', { email: stack.email });
    const second = secondLaunch(profile, [`corvane://auth?token=${encodeURIComponent(token)}`]);
    assert.equal(second.status, 0, `second launch ended with ${second.status}: ${second.stderr}`);
    await launcher.waitText('All apps');
    assert.equal(readSharedAuth(profile).token, token);
    await launcher.screenshot('11-url-sign-in');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('the Google button opens the service sign-in page in the default browser', async () => {
  const profile = new Profile('browser');
  const launcher = await Launcher.open(profile);
  try {
    await launcher.click('Sign in with Google');
    await waitFor(() => profile.openedUrls.length > 0, 'the default browser to be asked');
    assert.deepEqual(profile.openedUrls, [`${SERVICE_ORIGIN}/api/auth/google?mode=launcher`]);
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});
