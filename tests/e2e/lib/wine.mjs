// The Windows launcher for the end-to-end flows: the real corvane.exe under
// Wine, with the stand-in WebView2Loader.dll beside it (a test folder only)
// backed by Debian's Chromium through the relay (webview2-relay.mjs).
// chromedriver attaches to that Chromium, so the flows drive the page the
// launcher serves with the same WebDriver calls as on Linux.
//
// Needs WINEPREFIX (one prefix for the suite; each profile empties the
// launcher's folders in it first) and a display for Wine.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import { join } from 'node:path';

import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

import { freePort, sleep, waitFor } from '../../support/wait.mjs';
import { Launcher, repoRoot } from './launcher.mjs';
import { startRelay } from './webview2-relay.mjs';

export const windowsBuild = process.env.CORVANE_WINDOWS_BUILD ?? join(repoRoot, 'build-windows');
// A corvane.exe with the stand-in WebView2Loader.dll in its folder: the
// build's own (the build puts them together), or CORVANE_WINE_LAUNCHER.
export const wineLauncherBinary =
  process.env.CORVANE_WINE_LAUNCHER ?? join(windowsBuild, 'tests', 'windows', 'with-standin', 'corvane.exe');
// The windowed stand-in app: it records its command line and ends.
export const recorderBinary = join(windowsBuild, 'tests', 'windows', 'recorder.exe');
// Reads and closes a process's message box (tests/windows/helpers/box_probe.cpp).
export const boxProbeBinary = join(windowsBuild, 'tests', 'windows', 'box_probe.exe');
// The launcher as its next release (version 0.5.0), built for the NSIS update test.
export const nextReleaseBinary = join(windowsBuild, 'tests', 'windows', 'next-release', 'corvane_next.exe');

// A Unix path as Wine's Z: drive names it.
export const windowsPath = (path) => `Z:${path.replaceAll('/', '\\')}`;

export class WineProfile {
  constructor(name = 'profile') {
    if (!process.env.WINEPREFIX) throw new Error('WINEPREFIX must name the Wine prefix');
    this.root = mkdtempSync(join(tmpdir(), `corvane-wine-${name}-`));
    this.binDir = join(this.root, 'bin');
    mkdirSync(this.binDir);
    this.runsLog = join(this.root, 'app-runs.log');
    this.openedLog = join(this.root, 'opened-urls.log');
    this.standinLog = join(this.root, 'standin.log');
    // Wine hands http(s) URLs that ShellExecute opens to the system's
    // xdg-open; this one records them.
    const opener = join(this.binDir, 'xdg-open');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.openedLog}'\n`);
    chmodSync(opener, 0o755);
    const user = join(process.env.WINEPREFIX, 'drive_c', 'users', userInfo().username, 'AppData');
    this.roaming = join(user, 'Roaming');
    this.local = join(user, 'Local');
    // One prefix serves every profile: each starts with none of the
    // launcher's data.
    for (const folder of [join(this.roaming, 'Corvane'), join(this.roaming, 'com.corvane.app'), join(this.local, 'com.corvane.app')]) {
      rmSync(folder, { recursive: true, force: true });
    }
  }

  get env() {
    return {
      ...process.env,
      WINEDEBUG: '-all',
      WINEDLLOVERRIDES: 'mscoree,mshtml=',
      CORVANE_RECORD: windowsPath(this.runsLog),
      CORVANE_STANDIN_LOG: windowsPath(this.standinLog),
      PATH: `${this.binDir}:${process.env.PATH}`,
    };
  }

  endPrograms() {
    spawnSync('pkill', ['-KILL', '-f', this.root]);
  }

  appFolder(slug) {
    return join(this.roaming, 'com.corvane.app', 'apps', slug);
  }

  get webViewFolder() {
    return join(this.local, 'com.corvane.app', 'webview');
  }

  get sharedAuthFile() {
    return join(this.roaming, 'Corvane', 'auth.json');
  }

  readLines(file) {
    return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
  }

  // "<slug> <command line>" for every start of an app, as the Linux demo
  // apps log "<slug> <version> started …".
  get demoRuns() {
    return this.readLines(this.runsLog).map((line) => {
      const slug = /\\apps\\([^\\]+)\\/.exec(line)?.[1] ?? '?';
      return `${slug} ${line}`;
    });
  }

  get openedUrls() {
    return this.readLines(this.openedLog);
  }

  // Where the NSIS installer puts the launcher for this user.
  get installFolder() {
    return join(this.local, 'Programs', 'Corvane');
  }
}

export class WineLauncher extends Launcher {
  // `binary`: another corvane.exe with the stand-in beside it (an installed one).
  static async open(profile, { args = [], binary = wineLauncherBinary } = {}) {
    const l = new WineLauncher(profile);
    l.artifactsDir = join(repoRoot, 'test-artifacts', 'windows-e2e');
    await l.#start(binary, args);
    return l;
  }

  async #start(binary, args) {
    const log = openSync(join(this.profile.root, 'corvane.log'), 'a');
    this.relay = await startRelay({ logFile: join(this.profile.root, 'chromium.log') });
    this.exited = new Promise((resolve) => {
      this.process = spawn('wine', [binary, ...args], {
        env: { ...this.profile.env, CORVANE_STANDIN_RELAY: `127.0.0.1:${this.relay.port}` },
        stdio: ['ignore', log, log],
      });
      this.process.once('exit', (code, signal) => resolve(code ?? signal));
    });
    await Promise.race([
      this.relay.ready,
      this.exited.then((status) => {
        throw new Error(`corvane.exe ended with ${status} before its web view opened (${this.profile.root})`);
      }),
      new Promise((_, reject) => setTimeout(() => reject(new Error('the web view did not open within 60 s')), 60000)),
    ]);
    const port = await freePort();
    const logFile = openSync(join(this.profile.root, 'chromedriver.log'), 'a');
    this.driverProcess = spawn('chromedriver', [`--port=${port}`], { stdio: ['ignore', logFile, logFile] });
    this.driverServer = `http://127.0.0.1:${port}`;
    await waitFor(() => fetch(`${this.driverServer}/status`).then((r) => r.ok, () => false), 'chromedriver');
    await this.#attach();
  }

  async #attach() {
    const caps = new Capabilities({
      browserName: 'chrome',
      // The launcher decides what the page loads and when; the driver waits
      // for nothing after a click (a navigation the launcher cancels never ends).
      pageLoadStrategy: 'none',
      'goog:chromeOptions': { debuggerAddress: this.relay.debuggerAddress },
    });
    let timer;
    this.driver = await Promise.race([
      WebDriver.createSession(new Executor(new HttpClient(this.driverServer)), caps),
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('chromedriver did not attach within 60 s')), 60000);
      }),
    ]).finally(() => clearTimeout(timer));
  }

  // A new WebDriver session on the same page: chromedriver gives up on a
  // page whose renderer crashed, even once the launcher has reloaded it.
  async reattach() {
    await this.driver.quit().catch(() => {});
    await this.#attach();
  }

  async exitStatus(timeoutMs = 20000) {
    let status;
    this.exited.then((s) => {
      status = s;
    });
    await waitFor(() => status !== undefined, 'corvane.exe to exit', timeoutMs);
    return status;
  }

  // Closes the window as a user would and waits for corvane.exe to end.
  async close() {
    try {
      await this.driver?.quit();
    } catch {
      // The browser may be gone already.
    }
    this.driverProcess?.kill();
    if (this.process && this.process.exitCode === null) {
      this.relay?.closeWindow();
      try {
        this.closeStatus = await this.exitStatus(20000);
      } catch {
        this.process.kill('SIGKILL');
      }
    } else if (this.relay?.connected) {
      // A corvane.exe the test did not start (one an update's installer
      // started again) still has its window: closed the same way, and
      // ended by its process id if it does not end.
      const processId = this.relay.processId;
      const ended = this.relay.disconnected.then(() => true);
      this.relay.closeWindow();
      if (!(await Promise.race([ended, sleep(20000).then(() => false)])) && processId) {
        spawnSync('wine', ['taskkill', '/F', '/PID', String(processId)], { env: this.profile.env, timeout: 20000 });
      }
    }
    await this.relay?.close();
  }
}

// A second start of corvane.exe with `args`, run to its end: what a user's
// second click or a browser's corvane:// link does.
export function wineSecondLaunch(profile, args) {
  return spawnSync('wine', [wineLauncherBinary, ...args], { env: profile.env, timeout: 30000, encoding: 'utf8' });
}

// A test build of the NSIS installer: scripts/windows/package (the stripped
// executable, the installer-kind marker, packaging/windows/installer.nsi)
// over `launcher`, with the stand-in WebView2Loader.dll in place of the
// real one, whose runtime search finds nothing under Wine. Built in the
// build's test folder under a name that says so; what ships is untouched.
// Returns the installer and the executable inside it.
export function standinTestInstaller(launcher, version) {
  const folder = join(windowsBuild, 'tests', 'windows', 'standin-test-installers', version);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  copyFileSync(launcher, join(folder, 'corvane.exe'));
  copyFileSync(join(windowsBuild, 'tests', 'windows', 'with-standin', 'WebView2Loader.dll'), join(folder, 'WebView2Loader.dll'));
  const packaged = spawnSync(
    join(repoRoot, 'scripts', 'windows', 'package'),
    ['--build', folder, '--out', folder, '--version', version],
    { encoding: 'utf8', timeout: 120000 },
  );
  if (packaged.status !== 0) throw new Error(`packaging the test installer failed:\n${packaged.stderr}`);
  const installer = join(folder, `Corvane-${version}-standin-test-setup.exe`);
  renameSync(join(folder, `Corvane-${version}-setup.exe`), installer);
  return { installer, executable: join(folder, 'package', 'corvane.exe') };
}

// Runs an installer or uninstaller silently (/S) to its end.
export function runSilently(profile, program) {
  const run = spawnSync('wine', [program, '/S'], { env: profile.env, timeout: 120000, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${program} /S ended with ${run.status ?? run.signal}: ${run.stderr}`);
}

// Waits for the message box of the launcher connected to `relay` and closes
// it with OK; returns its title and text. (Not spawnSync: the relay runs in
// this process and must go on answering meanwhile.)
export async function closeMessageBox(profile, relay) {
  const probe = spawn('wine', [boxProbeBinary, String(relay.processId)], { env: profile.env, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  probe.stdout.on('data', (chunk) => {
    out += chunk;
  });
  const timer = setTimeout(() => probe.kill('SIGKILL'), 90000);
  const status = await new Promise((resolve) => probe.once('exit', (code, signal) => resolve(code ?? signal)));
  clearTimeout(timer);
  if (status !== 0) throw new Error(`no message box came (${status})`);
  const [title, ...text] = out.replaceAll('\r', '').split('\n');
  return { title, text: text.join('\n').trim() };
}
