// Drives the real launcher window through WebKitGTK's WebDriver. Each launch
// gets its own WebKitWebDriver (so its own profile environment); the launcher
// runs behind a small wrapper that records its exit status.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, openSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { By, Capabilities, until, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

import { freePort, sleep, waitFor } from '../../support/wait.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const launcherBinary = process.env.CORVANE_E2E_BINARY ?? join(repoRoot, 'build', 'corvane');
export const artifactsDir = join(repoRoot, 'test-artifacts', 'e2e');

// Starts WebKitWebDriver on a free loopback port with the environment `env`
// (the browsers it starts inherit it), its output to `output` and its errors
// to `errors` (a descriptor, 'ignore' or 'inherit'), and waits until it
// answers. `args` are further options.
export async function startWebDriver({ env = process.env, output = 'ignore', errors = output, args = [] } = {}) {
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1', ...args], {
    env,
    stdio: ['ignore', output, errors],
  });
  const server = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${server}/status`).then((r) => r.ok, () => false), 'WebKitWebDriver');
  return { process: driverProcess, server };
}

// A new session of the WebKitWebDriver at `server`, which starts `binary` with
// `args` (no browser name: WebKitWebDriver then starts whatever binary the
// options name). Without a binary the session attaches to the browser the
// driver was started for (--target).
export function startBrowser(server, binary, args = []) {
  const options = binary === undefined ? {} : { binary, args };
  const caps = new Capabilities({ 'webkitgtk:browserOptions': options });
  return WebDriver.createSession(new Executor(new HttpClient(server)), caps);
}

export class Launcher {
  // `binary` names another launcher build than launcherBinary (a benchmark's "before").
  static async open(profile, { args = [], binary = launcherBinary } = {}) {
    const l = new Launcher(profile);
    l.binary = binary;
    await l.#start(args);
    return l;
  }

  constructor(profile) {
    this.profile = profile;
    this.binary = launcherBinary;
    this.statusFile = join(profile.root, `exit-status-${Date.now()}`);
  }

  async #start(args) {
    const wrapper = join(this.profile.binDir, 'corvane-wrapped');
    writeFileSync(
      wrapper,
      `#!/bin/sh\n'${this.binary}' "$@"\necho $? > "$CORVANE_E2E_STATUS"\n`,
    );
    chmodSync(wrapper, 0o755);
    // Not the test's own output: programs the launcher starts inherit these
    // handles and may outlive the test, which would keep the runner waiting.
    const log = openSync(join(this.profile.root, 'webdriver.log'), 'a');
    const { process: driverProcess, server } = await startWebDriver({
      env: { ...this.profile.env, CORVANE_E2E_STATUS: this.statusFile },
      output: log,
    });
    this.driverProcess = driverProcess;
    this.driver = await startBrowser(server, wrapper, ['--automation', ...args]);
  }

  // The element whose visible text is exactly `text` (buttons, headings, lines).
  byText(text, tag = '*') {
    return By.xpath(`//${tag}[normalize-space(.)=${xpathString(text)}]`);
  }

  // A document that is being replaced (a reload, a navigation) answers a
  // lookup with an error rather than "not found"; both mean "not yet".
  async find(locator, timeoutMs = 15000) {
    return this.driver.wait(
      async () => {
        try {
          return (await this.driver.findElements(locator))[0] ?? null;
        } catch (error) {
          if (error.name === 'NoSuchFrameError') return null;
          throw error;
        }
      },
      timeoutMs,
      `waiting for ${locator}`,
    );
  }

  async waitText(text, { tag = '*', timeoutMs = 15000 } = {}) {
    const el = await this.find(this.byText(text, tag), timeoutMs);
    await this.driver.wait(until.elementIsVisible(el), timeoutMs);
    return el;
  }

  async click(text, tag = 'button') {
    const el = await this.waitText(text, { tag });
    await el.click();
  }

  async type(label, value) {
    const input = await this.find(By.xpath(`//label[normalize-space(.)=${xpathString(label)}]/following::input[1]`));
    await input.clear();
    await input.sendKeys(value);
  }

  async gone(text, timeoutMs = 15000) {
    await waitFor(async () => (await this.driver.findElements(this.byText(text))).length === 0, `"${text}" to go`, timeoutMs);
  }

  script(body, ...args) {
    return this.driver.executeScript(body, ...args);
  }

  async screenshot(name) {
    const folder = this.artifactsDir ?? artifactsDir;
    mkdirSync(folder, { recursive: true });
    // WebDriver takes the snapshot at the window's next paint, and the web view
    // (painting on the CPU) paints only when something changes: a single,
    // all but transparent pixel changes in every frame until the snapshot is
    // taken. The promise lets the page paint what it has just drawn first.
    await this.script(`
      const pixel = document.createElement('div');
      pixel.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;opacity:0.01';
      document.documentElement.append(pixel);
      window.__corvaneShot = pixel;
      const tick = () => {
        if (!pixel.isConnected) return;
        pixel.style.background = pixel.style.background === 'black' ? 'white' : 'black';
        requestAnimationFrame(tick);
      };
      return new Promise((r) => requestAnimationFrame(() => { tick(); requestAnimationFrame(() => r(true)); }));`);
    try {
      const png = await this.driver.takeScreenshot();
      writeFileSync(join(folder, `${name}.png`), Buffer.from(png, 'base64'));
    } finally {
      await this.script('window.__corvaneShot?.remove(); delete window.__corvaneShot;');
    }
  }

  // The launcher's exit status once it has ended (the wrapper writes it).
  async exitStatus(timeoutMs = 20000) {
    await waitFor(() => existsSync(this.statusFile), 'the launcher to exit', timeoutMs);
    return Number(readFileSync(this.statusFile, 'utf8').trim());
  }

  async close() {
    try {
      await this.driver?.quit();
    } catch {
      // The launcher may have ended on its own (an update install).
    }
    this.driverProcess?.kill();
  }
}

function xpathString(s) {
  if (!s.includes("'")) return `'${s}'`;
  return `concat('${s.split("'").join(`', "'", '`)}')`;
}

export { By, sleep, waitFor };
