// Downloads that survive the launcher: a 64 MiB install stalled at half is
// closed with the launcher, offered as "Resume <pct>%" by the next launch,
// and finishes by fetching only the rest; Pause keeps what arrived and
// Cancel removes it.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { Launcher, waitFor } from '../lib/launcher.mjs';
import { Profile } from '../lib/profile.mjs';
import { SERVICE_ORIGIN, startDemoService } from '../lib/stack.mjs';

const SIZE = 64 * 1024 * 1024;

let stack;
before(async () => {
  stack = await startDemoService();
});
after(async () => {
  await stack?.service.close();
});

const bytesSent = async () => (await (await fetch(`${SERVICE_ORIGIN}/__test/downloads`)).json()).sent;
const partialFiles = (profile, slug) => {
  try {
    return readdirSync(profile.appFolder(slug)).filter((name) => name.endsWith('.partial'));
  } catch {
    return [];
  }
};
const resumeLabel = async (launcher, app) => {
  const text = await cardText(launcher, app);
  return /Resume (\d+)%/.exec(text)?.[1];
};

test('an install cut short by closing the launcher resumes after a restart and fetches only the rest', async () => {
  const release = await stack.control('app-release', { slug: 'quill', version: '9.0.0', padBytes: SIZE });
  const half = Math.floor(release.size * 0.495);
  await stack.control('downloads', { fault: { afterBytes: half, action: 'stall' } });
  await stack.control('downloads/clear');
  const profile = new Profile('resume');
  let launcher = await Launcher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await (await cardButton(launcher, 'Quill Notes', 'Install')).click();
    await waitFor(async () => (await bytesSent())[release.path] === half, 'half the file to be sent', 60000);
    await waitFor(async () => (await cardText(launcher, 'Quill Notes')).includes('Downloading 49%'), 'the card at 49%', 30000);
    await launcher.screenshot('40-download-half');
    await launcher.close();

    launcher = await Launcher.open(profile);
    await launcher.waitText('All apps');
    await waitFor(async () => (await resumeLabel(launcher, 'Quill Notes')) === '49', 'Resume 49%', 15000);
    await launcher.screenshot('41-resume-offered');
    await stack.control('downloads', {});
    await stack.control('downloads/clear');
    await (await cardButton(launcher, 'Quill Notes', 'Resume 49%')).click();
    await cardButton(launcher, 'Quill Notes', 'Open');
    await waitFor(() => profile.demoRuns.some((line) => line.startsWith('quill 9.0.0 started')), 'the app to start');
    const second = (await bytesSent())[release.path];
    assert.equal(second, release.size - half, 'the second launch fetched only the rest');
    assert.deepEqual(partialFiles(profile, 'quill'), []);
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('Pause keeps what arrived and offers Resume; Cancel removes it', async () => {
  const release = await stack.control('app-release', { slug: 'tempo', version: '9.0.0', padBytes: 8 * 1024 * 1024 });
  const quarter = Math.floor(release.size * 0.245);
  await stack.control('downloads', { fault: { afterBytes: quarter, action: 'stall' } });
  const profile = new Profile('pause');
  const launcher = await Launcher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await (await cardButton(launcher, 'Tempo Timer', 'Install')).click();
    await waitFor(async () => (await cardText(launcher, 'Tempo Timer')).includes('Downloading 24%'), 'the card at 24%', 30000);
    await launcher.screenshot('42-download-pause-cancel');
    await (await cardButton(launcher, 'Tempo Timer', 'Pause')).click();
    await waitFor(async () => (await resumeLabel(launcher, 'Tempo Timer')) === '24', 'Resume 24%', 15000);
    assert.equal(partialFiles(profile, 'tempo').length, 1, 'the bytes are kept');
    await launcher.screenshot('43-paused');

    await (await cardButton(launcher, 'Tempo Timer', 'Cancel download')).click();
    await cardButton(launcher, 'Tempo Timer', 'Install');
    assert.deepEqual(partialFiles(profile, 'tempo'), []);

    // Cancel while it runs: the bytes go with the download.
    await stack.control('downloads', { fault: { afterBytes: quarter, action: 'stall' } });
    await (await cardButton(launcher, 'Tempo Timer', 'Install')).click();
    await waitFor(async () => (await cardText(launcher, 'Tempo Timer')).includes('Downloading 24%'), 'the card at 24% again', 30000);
    await (await cardButton(launcher, 'Tempo Timer', 'Cancel')).click();
    await cardButton(launcher, 'Tempo Timer', 'Install');
    await waitFor(() => partialFiles(profile, 'tempo').length === 0, 'the partial file to go');
  } finally {
    await stack.control('downloads', {});
    await launcher.close();
    profile.endPrograms();
  }
});
