// The window when the web content process behind its page dies (a crash, the
// kernel's out-of-memory killer): killed with SIGKILL here. The page comes
// back signed in, and an install that was running in the launcher goes on and
// ends with its card right; a second death within a minute shows the failure
// page, whose Reload brings the launcher's page back.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { openSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { freePort, sleep } from '../../support/wait.mjs';
import { cardButton, cardText, signIn } from '../lib/flows.mjs';
import { Launcher, launcherBinary, startBrowser, startWebDriver, waitFor } from '../lib/launcher.mjs';
import { Profile } from '../lib/profile.mjs';
import { startDemoService } from '../lib/stack.mjs';

const FAILURE_HEADING = "Corvane's window stopped working.";
const RELOADING = "the window's web content process ended (it crashed or was killed); reloading the page";

// A program for Tempo Timer that notes its start like the demo apps, padded
// so that it arrives in many chunks.
const program = Buffer.from(
  `#!/bin/sh\necho "tempo 1.0.0 started pid=$$" >>"$CORVANE_DEMO_LOG"\nwhile :; do sleep 1; done\n#${'x'.repeat(256 * 1024)}\n`,
);

// Serves the program's first half at once and the rest only when the test
// says so: the download is still running while the page is killed.
function startHeldDownload() {
  let release;
  const released = new Promise((r) => (release = r));
  let firstHalfSent = false;
  const server = createServer(async (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': program.length });
    // The page's disk check asks for the size first: answered at once.
    if (req.method === 'HEAD') return res.end();
    const half = program.length >> 1;
    res.write(program.subarray(0, half));
    firstHalfSent = true;
    await released;
    res.end(program.subarray(half));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/tempo-1.0.0.sh`,
        firstHalfSent: () => firstHalfSent,
        release,
        close: () => new Promise((r) => server.close(r)),
      }),
    );
  });
}

// The web content processes of the launcher running on `profile` (told
// apart from other launchers on the machine by its home folder).
function webProcessesOf(profile) {
  const read = (pid, file) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, 'utf8');
    } catch {
      return '';
    }
  };
  const parentOf = (pid) => read(pid, 'stat').replace(/^.*\) /s, '').split(' ')[1];
  const pids = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const launchers = new Set(
    pids.filter(
      (pid) => read(pid, 'comm').trim() === 'corvane' && read(pid, 'environ').split('\0').includes(`HOME=${profile.home}`),
    ),
  );
  // The command name is cut to 15 characters; the program path is whole.
  const isWebProcess = (pid) => read(pid, 'cmdline').split('\0')[0].endsWith('/WebKitWebProcess');
  return pids.filter((pid) => launchers.has(parentOf(pid)) && isWebProcess(pid));
}

// WebKitWebDriver ends its session when the page's process dies, so the
// launcher here is started by the test, with WebKit's inspector server on,
// and the driver attaches to it: after each death a new session reaches the
// same window. The launcher's standard error goes to launcher.log.
class AttachedLauncher extends Launcher {
  static async open(profile) {
    const l = new AttachedLauncher(profile);
    const inspector = await freePort();
    const log = openSync(join(profile.root, 'launcher.log'), 'a');
    l.app = spawn(launcherBinary, ['--automation'], {
      env: { ...profile.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
      stdio: ['ignore', log, log],
    });
    try {
      // The driver reaches the launcher once its inspector server listens,
      // which it does before the page's process starts.
      await waitFor(() => webProcessesOf(profile).length > 0, "the launcher's page", 15000, 100);
      const driverLog = openSync(join(profile.root, 'webdriver.log'), 'a');
      const driver = await startWebDriver({
        output: driverLog,
        args: [`--target=127.0.0.1:${inspector}`, '--replace-on-new-session'],
      });
      l.driverProcess = driver.process;
      l.server = driver.server;
      await l.attach();
    } catch (e) {
      await l.close();
      throw e;
    }
    return l;
  }

  // A new session on the running window. A first try can take a few seconds
  // while the driver connects; one that has not answered is replaced by the
  // next (--replace-on-new-session).
  async attach() {
    const session = () =>
      Promise.race([
        (async () => {
          const driver = startBrowser(this.server);
          await driver.getSession();
          return driver;
        })().catch(() => null),
        sleep(10000).then(() => null),
      ]);
    this.driver = await waitFor(session, 'a WebDriver session on the launcher', 15000, 250);
  }

  get log() {
    return readFileSync(join(this.profile.root, 'launcher.log'), 'utf8');
  }

  async close() {
    await super.close();
    if (this.app.exitCode !== null || this.app.signalCode !== null) return;
    this.app.kill('SIGTERM');
    await waitFor(() => this.app.exitCode !== null || this.app.signalCode !== null, 'the launcher to end', 10000);
  }
}

// Kills the launcher's web content process as the out-of-memory killer
// would, then attaches a new session to the window.
async function killPage(launcher, profile) {
  const pids = webProcessesOf(profile);
  assert.ok(pids.length > 0, 'the launcher has a web content process');
  // A page that is loaded afresh does not have this mark.
  await launcher.script('window.__corvaneBeforeKill = true;');
  for (const pid of pids) process.kill(Number(pid), 'SIGKILL');
  await waitFor(() => pids.every((pid) => !webProcessesOf(profile).includes(pid)), 'the web process to end', 10000);
  await launcher.attach();
  assert.equal(await launcher.script('return window.__corvaneBeforeKill;'), null, 'the page was loaded afresh');
}

let stack;
let held;
before(async () => {
  stack = await startDemoService();
  held = await startHeldDownload();
});
after(async () => {
  held?.release();
  await held?.close();
  await stack?.service.close();
});

test('the page comes back signed in and an install started before the kill ends with its card right', async () => {
  const profile = new Profile('recovery');
  const launcher = await AttachedLauncher.open(profile);
  try {
    await stack.control('app-release', {
      slug: 'tempo',
      version: '1.0.0',
      file: {
        url: held.url,
        sha256: createHash('sha256').update(program).digest('hex'),
        size: program.length,
        fileName: 'tempo-1.0.0.sh',
      },
    });
    await signIn(launcher, stack.email, stack.password);
    await (await cardButton(launcher, 'Tempo Timer', 'Install')).click();
    await waitFor(held.firstHalfSent, 'the download to begin');
    await waitFor(async () => /Downloading [1-9]/.test(await cardText(launcher, 'Tempo Timer')), 'the card to show progress');
    await launcher.screenshot('recovery-1-downloading');

    await killPage(launcher, profile);
    await launcher.waitText('All apps');
    await waitFor(async () => /Downloading [1-9]/.test(await cardText(launcher, 'Tempo Timer')), 'the card to show the running download');
    await launcher.screenshot('recovery-2-back-downloading');
    assert.match(launcher.log, new RegExp(RELOADING.replace(/[()]/g, '\\$&')));

    held.release();
    await cardButton(launcher, 'Tempo Timer', 'Open');
    await launcher.waitText('installed v1.0.0');
    await waitFor(() => profile.demoRuns.some((line) => line.startsWith('tempo 1.0.0 ')), 'the app to start');
    const record = JSON.parse(await launcher.script("return localStorage.getItem('cv_installed_tempo')"));
    assert.equal(record.version, '1.0.0');
    assert.equal(record.path, join(profile.appFolder('tempo'), 'tempo-1.0.0.sh'));
    await launcher.screenshot('recovery-3-installed');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('a second death within a minute shows the failure page, and Reload brings the page back', async () => {
  const profile = new Profile('recovery-twice');
  const launcher = await AttachedLauncher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await killPage(launcher, profile);
    await launcher.waitText('All apps');

    await killPage(launcher, profile);
    await launcher.waitText(FAILURE_HEADING, { tag: 'h1' });
    await launcher.screenshot('recovery-4-failure-page');
    assert.match(launcher.log, /ended \(it crashed or was killed\) for the second time within a minute; showing the failure page/);

    await launcher.click('Reload', 'a');
    await launcher.waitText('All apps');
    await launcher.waitText('Quill Notes');
    await launcher.screenshot('recovery-5-reloaded');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});
