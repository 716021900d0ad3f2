// Downloads a user can read and steer, in the real window against the real
// host: a speed limit set on the Account page slows a 5 MiB install enough to
// read its bytes, speed and time left; Pause and Resume; installs clicked
// while it runs wait in line in the order clicked, a cancelled one leaves the
// line, and the next starts only when the running one has ended; Verify finds
// the installed file intact, and damaged once the test has changed it on
// disk, and Repair makes it intact again. The limit stands in for a slow
// connection, so the flow waits for what the card says rather than sleeping.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { closeSync, openSync, readFileSync, readdirSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { By, waitFor } from '../lib/launcher.mjs';
import { launcherForThisFile, SERVICE_ORIGIN } from '../lib/stack.mjs';

const run = launcherForThisFile('downloads');
const { profile } = run;

// 256 KiB/s, typed as the user would: the 5 MiB release takes 20 s at it,
// long enough for the card's speed and time left, short once lifted.
const LIMIT_TYPED = '0.25';
const BIG = 5 * 1024 * 1024;

let quill;
// The apps whose files were asked for, in the order asked (by slug).
const filesAsked = async () => {
  const { requests } = await (await fetch(`${SERVICE_ORIGIN}/__test/requests`)).json();
  return requests.filter((r) => r.method === 'GET' && r.path.startsWith('/downloads/')).map((r) => r.path.split('/')[2]);
};
// A card redrawn between finding it and reading it reads as empty: not yet.
const textOf = (app) => cardText(run.launcher, app).catch((e) => (e.name === 'StaleElementReferenceError' ? '' : Promise.reject(e)));
const untilCardSays = (app, pattern, what, timeoutMs = 20000) =>
  waitFor(async () => pattern.test(await textOf(app)), what, timeoutMs);

async function setLimit(typed) {
  const l = run.launcher;
  await l.click('Account');
  if (typed === null) {
    await (await l.waitText('No limit', { tag: 'label' })).click();
  } else {
    const field = await l.find(By.css('input[aria-label="Speed limit in MB/s"]'));
    await field.clear();
    await field.sendKeys(typed);
  }
  await l.click('Save');
  await l.waitText(typed === null ? 'Saved. Downloads run at full speed.' : `Saved. Downloads are limited to ${typed} MB/s.`);
}

test('a limited download shows bytes, speed and time left; Pause and Resume', async () => {
  quill = await run.stack.control('app-release', { slug: 'quill', version: '2.0.0', padBytes: BIG });
  await run.stack.control('requests/clear');
  await signIn(run.launcher, run.stack.email, run.stack.password);
  await setLimit(LIMIT_TYPED);
  await run.launcher.click('Discover');

  await (await cardButton(run.launcher, 'Quill Notes', 'Install')).click();
  // "1.00 MB of 5.00 MB · 256 KB/s" and "About 15 seconds left" once the
  // card has a few seconds of samples.
  await untilCardSays('Quill Notes', /seconds left/, 'the time left', 30000);
  const text = await textOf('Quill Notes');
  assert.match(text, /Downloading \d+%/);
  // In KB/s: the limit holds it far below what loopback carries (how close
  // it keeps to the limit is the host's benchmark, not this flow's).
  assert.match(text, /[\d.]+ (KB|MB) of 5\.00 MB · [\d.,]+ KB\/s/);
  await run.launcher.screenshot('50-downloading-limited');

  await (await cardButton(run.launcher, 'Quill Notes', 'Pause')).click();
  await untilCardSays('Quill Notes', /Download paused[\s\S]*Resume \d+%/, 'the paused card');
  await run.launcher.screenshot('51-paused');
  const resume = /Resume \d+%/.exec(await textOf('Quill Notes'))[0];
  await (await cardButton(run.launcher, 'Quill Notes', resume)).click();
  await untilCardSays('Quill Notes', /Downloading \d+%[\s\S]*of 5\.00 MB/, 'the download to go on');
  assert.deepEqual(await filesAsked(), ['quill', 'quill'], 'Resume asked for the file a second time');
});

test('installs clicked while one runs wait in line; Cancel takes one out; the next starts when the first ends', async () => {
  const l = run.launcher;
  await (await cardButton(l, 'Tempo Timer', 'Install')).click();
  await (await cardButton(l, 'Orbit Chat', 'Install')).click();
  await untilCardSays('Tempo Timer', /Queued, starts next/, 'Tempo queued first');
  await untilCardSays('Orbit Chat', /Queued, 1 download ahead/, 'Orbit queued behind it');
  assert.match(await textOf('Orbit Chat'), /Cancel/);
  assert.doesNotMatch(await textOf('Orbit Chat'), /Pause/, 'a queued download has nothing to pause');
  await l.screenshot('52-queued');

  // The first in line leaves it: the next moves up, the cancelled card is
  // installable again, and its file was never asked for.
  await (await cardButton(l, 'Tempo Timer', 'Cancel')).click();
  await cardButton(l, 'Tempo Timer', 'Install');
  await untilCardSays('Orbit Chat', /Queued, starts next/, 'Orbit next in line');
  assert.match(await textOf('Quill Notes'), /Downloading \d+%/, 'the running download goes on');

  // The limit lifted while Quill runs applies to it at once; it ends, and
  // only then does Orbit's download begin.
  await setLimit(null);
  await l.click('Discover');
  await cardButton(l, 'Quill Notes', 'Open', 30000);
  await cardButton(l, 'Orbit Chat', 'Open', 30000);
  assert.deepEqual(await filesAsked(), ['quill', 'quill', 'orbit'], 'Orbit was fetched after Quill, Tempo never');
  await waitFor(() => profile.demoRuns.some((line) => line.startsWith('quill 2.0.0 started')), 'Quill to start');
});

test('Verify finds the file intact; damaged on disk it offers Repair, which makes it intact again', async () => {
  const l = run.launcher;
  const verify = async () => (await cardButton(l, 'Quill Notes', 'Verify')).click();
  await verify();
  await l.waitText('The file of Quill Notes is intact.');
  await l.screenshot('53-verify-intact');

  // A few bytes changed in the middle of the stored file, as a failing disk
  // or a stray program would.
  const stored = join(profile.appFolder('quill'), quill.fileName);
  assert.ok(readdirSync(profile.appFolder('quill')).includes(quill.fileName), 'the stored file is where the host keeps it');
  const fd = openSync(stored, 'r+');
  try {
    writeSync(fd, Buffer.from('damaged'), 0, 7, Math.floor(BIG / 2));
  } finally {
    closeSync(fd);
  }
  await verify();
  await l.waitText('The file of Quill Notes is damaged.');
  await cardButton(l, 'Quill Notes', 'Repair');
  await l.screenshot('54-repair-offered');

  await (await cardButton(l, 'Quill Notes', 'Repair')).click();
  await cardButton(l, 'Quill Notes', 'Open', 30000);
  const sha256 = createHash('sha256').update(readFileSync(stored)).digest('hex');
  assert.equal(sha256, quill.sha256, 'the stored file is the release again');
  await verify();
  await l.waitText('The file of Quill Notes is intact.');
});
