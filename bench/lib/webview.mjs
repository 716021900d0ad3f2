// Shared by the start-up and memory benchmarks: starts the launcher or
// WebKitGTK's MiniBrowser under its own WebKitWebDriver, each with a fresh
// throw-away profile, and drives it through selenium-webdriver with the
// end-to-end suite's helpers, so both browsers are started and observed in
// exactly the same way.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { By, sleep, startBrowser, startWebDriver, waitFor } from '../../tests/e2e/lib/launcher.mjs';

export { sleep };

const here = fileURLToPath(new URL('.', import.meta.url));
export const repoRoot = resolve(here, '../..');
export const launcherBinary = process.env.CORVANE_BENCH_BINARY ?? join(repoRoot, 'build', 'corvane');
export const miniBrowserBinary =
  process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A stand-in for the host's bridge in a plain browser: every command answers
// null (no deep link, no update, nothing stored) and listening succeeds. It
// is enough for the page to start, sign in and show the catalogue.
const STANDIN_BRIDGE = `<script>window.__CORVANE__ = {
  invoke: () => Promise.resolve(null),
  listen: () => Promise.resolve(() => Promise.resolve()),
};</script>`;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.ico': 'image/x-icon', '.json': 'application/json',
  '.woff2': 'font/woff2',
};

// Serves the built page (ui/dist) on loopback, with the stand-in bridge put in
// front of the page's own scripts. Files are read once, so serving costs the
// same on every run.
export async function servePage(dist = join(repoRoot, 'ui', 'dist')) {
  const files = new Map();
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const p = join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else files.set('/' + p.slice(dist.length + 1), readFileSync(p));
    }
  };
  walk(dist);
  const index = files.get('/index.html').toString('utf8').replace('<head>', `<head>${STANDIN_BRIDGE}`);
  files.set('/index.html', Buffer.from(index));
  const server = createHttpServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const body = files.get(path) ?? files.get('/index.html');
    const type = files.has(path) ? TYPES[extname(path)] ?? 'application/octet-stream' : TYPES['.html'];
    res.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The two browsers as WebKitWebDriver starts them. The launcher loads its own
// page; MiniBrowser is given the served page's address on its command line,
// so neither needs a navigation request after the session exists.
export function browsers(pageUrl) {
  return {
    corvane: { binary: launcherBinary, args: ['--automation'] },
    minibrowser: { binary: miniBrowserBinary, args: ['--automation', pageUrl] },
  };
}

export class Session {
  // Starts WebKitWebDriver with a fresh profile; call open() to start the browser.
  static async driver(name) {
    const s = new Session(name);
    s.root = mkdtempSync(join(tmpdir(), `corvane-bench-${name}-`));
    const dir = (...p) => {
      const d = join(s.root, ...p);
      mkdirSync(d, { recursive: true, mode: 0o700 });
      return d;
    };
    const env = {
      ...process.env,
      HOME: dir('home'),
      XDG_DATA_HOME: dir('home', '.local', 'share'),
      XDG_CONFIG_HOME: dir('home', '.config'),
      XDG_CACHE_HOME: dir('home', '.cache'),
      XDG_STATE_HOME: dir('home', '.local', 'state'),
      XDG_RUNTIME_DIR: dir('run'),
    };
    const { process: driverProcess, server } = await startWebDriver({ env, errors: 'inherit' });
    s.driverProcess = driverProcess;
    s.server = server;
    return s;
  }

  constructor(name) {
    this.name = name;
    this.driver = undefined;
    this.binary = undefined;
  }

  // Creates the session, which starts the browser process.
  async open({ binary, args }) {
    this.binary = binary;
    this.driver = await startBrowser(this.server, binary, args);
  }

  // MiniBrowser opens the address from its command line in one window and
  // the automation session's own blank window beside it: make the page's
  // window the current one and close the blank one, so that one page remains,
  // as in the launcher. Does nothing when there is a single window.
  async keepOnlyPage() {
    const handles = await this.driver.getAllWindowHandles();
    if (handles.length < 2) return;
    let page = null;
    for (const handle of handles) {
      await this.driver.switchTo().window(handle);
      if ((await this.driver.getCurrentUrl()) === 'about:blank') await this.driver.close();
      else page = handle;
    }
    if (!page) throw new Error('no window shows the page');
    await this.driver.switchTo().window(page);
  }

  // Runs `body` as a function body in the page; a promise it returns is awaited.
  script(body, args = []) {
    return this.driver.executeScript(body, ...args);
  }

  // The first element that the XPath `xpath` matches, waiting for it.
  element(xpath, timeoutMs = 30000) {
    return waitFor(
      () => this.driver.findElements(By.xpath(xpath)).then((found) => found[0] ?? null, () => null),
      xpath,
      timeoutMs,
      50,
    );
  }

  async type(xpath, text) {
    await (await this.element(xpath)).sendKeys(text);
  }

  async click(xpath) {
    await (await this.element(xpath)).click();
  }

  // Resolves once `selector` matches and two animation frames have passed,
  // that is once the element has been laid out and a frame painted with it.
  async painted(selector, timeoutMs = 60000) {
    await waitFor(
      () => this.script(
        `const el = document.querySelector(arguments[0]);
         if (!el) return false;
         return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));`,
        [selector],
      ).catch(() => false),
      selector,
      timeoutMs,
      10, // polled often, so a measured time is not rounded up to the poll
    );
  }

  // The browser's own process (the one whose executable is `binary`) and
  // everything it started: its web, network and helper processes.
  processes(binary) {
    const all = [];
    for (const d of readdirSync('/proc')) {
      if (!/^\d+$/.test(d)) continue;
      try {
        const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
        const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        all.push({ pid: Number(d), ppid: Number(rest[1]), name, start: Number(rest[19]) });
      } catch {
        // The process ended while the table was read.
      }
    }
    const below = (pid) => all.filter((p) => p.ppid === pid).flatMap((p) => [p, ...below(p.pid)]);
    const mine = below(this.driverProcess.pid);
    const exe = (pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      } catch {
        return '';
      }
    };
    const root = mine.find((p) => exe(p.pid) === binary);
    if (!root) throw new Error(`no ${binary} process under WebKitWebDriver`);
    return [root, ...below(root.pid)];
  }

  async close() {
    // The browser's processes as they are now: MiniBrowser's web process can
    // outlive the session by a moment and would then write into a removed
    // profile, so each is waited for, and ended if it stays.
    let browser = [];
    try {
      browser = this.binary ? this.processes(this.binary).map((p) => p.pid) : [];
    } catch {
      // The browser has ended already.
    }
    try {
      await this.driver?.quit();
    } catch {
      // The browser may already be gone.
    }
    this.driverProcess?.kill();
    await new Promise((r) => (this.driverProcess.exitCode !== null ? r() : this.driverProcess.once('exit', r)));
    const running = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    try {
      await waitFor(() => !browser.some(running), 'the browser to end', 5000);
    } catch {
      for (const pid of browser.filter(running)) process.kill(pid, 'SIGKILL');
    }
    rmSync(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// Proportional and resident set sizes of one process, in KiB.
export function memoryOf(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  return { pss: field('Pss'), rss: field('Rss') };
}

export function loadAverage() {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}
