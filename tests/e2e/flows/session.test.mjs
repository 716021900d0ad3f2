// The session across launches: a restart keeps the sign-in and rewrites the
// shared sign-in file, a start without one clears a file left behind; a
// second launch with a corvane://auth URL signs the running window in when
// it ends a browser sign-in the Google button started, and is asked about
// when it would replace another account.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { By, sleep, waitFor } from '../lib/launcher.mjs';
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

test('a second launch with a sign-in URL signs the running window in when the Google button started a sign-in', async () => {
  const profile = new Profile('handover');
  const launcher = await Launcher.open(profile);
  try {
    await launcher.click('Sign in with Google');
    await waitFor(() => profile.openedUrls.length > 0, 'the default browser to be asked');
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

test('a sign-in link for another account is asked about, naming it, and declining keeps the session', async () => {
  const profile = new Profile('link-consent');
  const other = 'someone.else@corvane.dev';
  const launcher = await Launcher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await waitFor(() => existsSync(profile.sharedAuthFile), 'the shared sign-in file');
    const mine = readSharedAuth(profile).token;
    // Another account on the service (already there when the file runs again).
    await fetch(`${SERVICE_ORIGIN}/api/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: other, password: 'other-password' }),
    });
    const { token: theirs } = await stack.control('token', { email: other });
    const second = secondLaunch(profile, [`corvane://auth?token=${encodeURIComponent(theirs)}`]);
    assert.equal(second.status, 0, `second launch ended with ${second.status}: ${second.stderr}`);

    await launcher.waitText(`Sign in as ${other}?`);
    const dialog = await launcher.find(By.css('[role="dialog"]'));
    const text = await dialog.getText();
    assert.ok(text.includes(`sign Corvane in to ${other}, in place of ${stack.email}.`), text);
    // Nothing of the link is stored while the question is open.
    assert.equal(readSharedAuth(profile).token, mine);
    await launcher.screenshot('12-sign-in-link-consent');

    await launcher.click('Cancel');
    await launcher.gone(`Sign in as ${other}?`);
    await sleep(500);
    assert.equal(readSharedAuth(profile).token, mine);
    assert.equal(await launcher.script('return localStorage.getItem("cv_token")'), mine);
    await launcher.waitText(stack.email);
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('a start without a stored session clears a shared sign-in file left behind', async () => {
  const profile = new Profile('left-auth');
  mkdirSync(dirname(profile.sharedAuthFile), { recursive: true, mode: 0o700 });
  writeFileSync(profile.sharedAuthFile, JSON.stringify({ token: 'cv_left_behind', savedAt: 1 }), { mode: 0o600 });
  const launcher = await Launcher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');
    await waitFor(() => !existsSync(profile.sharedAuthFile), 'the left shared sign-in file to be removed');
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
