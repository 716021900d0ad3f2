// Two real launcher processes under the display of scripts/test: the first is
// driven through WebKitWebDriver (plain W3C WebDriver over HTTP) so its real
// page can be observed; later launches run without a display, which proves
// they never try to open a window (they would fail with status 101).
//
//   node tests/integration/single_instance.mjs <path to corvane>
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, chmodSync, rmSync, existsSync, writeFileSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";

import { freePort, sleep, waitFor } from "../support/wait.mjs";
import { WebDriverClient } from "../support/webdriver.mjs";

const launcher = process.argv[2];
assert.ok(launcher && existsSync(launcher), "usage: single_instance.mjs <path to corvane>");

const root = mkdtempSync(join(tmpdir(), "corvane-it-"));
// The desktop's default handler is replaced by a recorder, so opened links
// are observed instead of starting a browser.
const fakeBin = join(root, "bin");
const opened = join(root, "opened.txt");
spawnSync("mkdir", ["-p", fakeBin]);
writeFileSync(join(fakeBin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
const openedUrls = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

const env = {
  ...process.env,
  PATH: `${fakeBin}:${process.env.PATH}`,
  XDG_RUNTIME_DIR: join(root, "run"),
  XDG_DATA_HOME: join(root, "data"),
  XDG_CACHE_HOME: join(root, "cache"),
  XDG_CONFIG_HOME: join(root, "config"),
};
spawnSync("mkdir", ["-p", env.XDG_RUNTIME_DIR, env.XDG_DATA_HOME, env.XDG_CACHE_HOME, env.XDG_CONFIG_HOME]);
chmodSync(env.XDG_RUNTIME_DIR, 0o700);
const headless = { ...env };
delete headless.DISPLAY;
delete headless.WAYLAND_DISPLAY;

const children = [];
let failures = 0;

async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures++;
    console.log(`not ok - ${name}\n  ${String(e.stack || e).split("\n").join("\n  ")}`);
  }
}

// Runs a later launch and returns {status, stderr}.
function launch(args, environment = headless) {
  const r = spawnSync(launcher, args, { env: environment, timeout: 20000, encoding: "utf8" });
  return { status: r.status, stderr: r.stderr };
}

const port = await freePort();
const webdriver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
children.push(webdriver);
const driver = new WebDriverClient(`http://127.0.0.1:${port}`);
const start = (args) => driver.open({ binary: launcher, args });

try {
  await waitFor(async () => {
    try {
      return (await fetch(`${driver.base}/status`)).ok;
    } catch {
      return false;
    }
  }, "WebKitWebDriver");

  await check("a first launch with a corvane URL starts and reports it as the current URL list", async () => {
    await start(["--automation", "corvane://auth?token=first"]);
    const current = await waitFor(
      () =>
        driver.scriptWithCallback(`
        if (!window.__CORVANE__) return done(null);
        window.__CORVANE__.invoke("deep_link.get_current").then((v) => done({ v }), (e) => done({ e }));`),
      "the page's bridge",
    );
    assert.deepEqual(current, { v: ["corvane://auth?token=first"] });
  });

  await driver.scriptWithCallback(`
    window.__seen = [];
    window.__CORVANE__.listen("url-received", (p) => window.__seen.push(p)).then(() => done(true));`);
  const seen = () => driver.scriptWithCallback("done(window.__seen)");
  const current = () => driver.scriptWithCallback(`window.__CORVANE__.invoke("deep_link.get_current").then(done, done);`);

  await check("a second launch with a corvane URL hands it over and ends with status 0", async () => {
    const r = launch(["corvane://auth?token=abc"]);
    assert.equal(r.status, 0, r.stderr);
    const events = await waitFor(async () => ((await seen()).length ? seen() : null), "the URL event");
    assert.deepEqual(events, [["corvane://auth?token=abc"]]);
    assert.deepEqual(await current(), ["corvane://auth?token=abc"]);
  });

  await check("second launches with more arguments, other schemes or none emit nothing", async () => {
    for (const args of [["corvane://auth?token=zzz", "--extra"], ["https://example.com/"], ["not a url"], []]) {
      const r = launch(args);
      assert.equal(r.status, 0, `${JSON.stringify(args)}: ${r.stderr}`);
    }
    // The hand-overs above were answered only after they were handled, so a
    // URL event from any of them would already be in the page.
    await sleep(500);
    assert.deepEqual(await seen(), [["corvane://auth?token=abc"]]);
    assert.deepEqual(await current(), ["corvane://auth?token=abc"]);
  });

  await check("an argument containing | never counts as one URL", async () => {
    const r = launch(["corvane://auth?token=a|b"]);
    assert.equal(r.status, 0, r.stderr);
    await sleep(300);
    assert.equal((await seen()).length, 1);
  });

  await check("external links go to the default handler; other clicks stay in the web view", async () => {
    const outcome = await driver.scriptWithCallback(`
      const results = {};
      const click = (href, target, init = {}) => {
        const a = document.createElement("a");
        a.href = href;
        if (target) a.target = target;
        a.textContent = href;
        document.body.appendChild(a);
        let intercepted;
        const observe = (e) => { intercepted = e.defaultPrevented; e.preventDefault(); };
        window.addEventListener("click", observe);
        a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init }));
        window.removeEventListener("click", observe);
        a.remove();
        return intercepted;
      };
      results.blank = click("https://corvane.example/blank", "_blank");
      results.plain = click("https://corvane.example/plain");
      results.ctrl = click("mailto:help@corvane.example", "", { ctrlKey: true });
      results.alt = click("https://corvane.example/alt", "_blank", { altKey: true });
      results.scheme = click("corvane://auth?token=x", "_blank");
      done(results);`);
    assert.deepEqual(outcome, { blank: true, plain: false, ctrl: true, alt: false, scheme: false });
    const urls = await waitFor(async () => (openedUrls().length >= 2 ? openedUrls() : null), "the opened links");
    assert.deepEqual(urls, ["https://corvane.example/blank", "mailto:help@corvane.example"]);
    await driver.scriptWithCallback(`localStorage.setItem("cv_probe", "kept"); done(true);`);
  });

  await check("after the first instance exits, the next launch is a first instance again", async () => {
    await driver.end();
    // Without a display a first instance cannot open its window, so this
    // status and message show that no running instance took the launch.
    const r = await waitFor(async () => {
      const attempt = launch(["corvane://auth?token=later"]);
      return attempt.status === 101 ? attempt : null;
    }, "the lock to be released");
    assert.match(r.stderr, /^Failed to setup app: /m);

    // The next real first instance keeps the page's local storage.
    await start(["--automation"]);
    const stored = await waitFor(
      () => driver.scriptWithCallback(`done(window.__CORVANE__ ? { v: localStorage.getItem("cv_probe") } : null);`),
      "the page",
    );
    assert.deepEqual(stored, { v: "kept" });
    assert.equal(launch(["corvane://auth?token=again"]).status, 0);
    await driver.end();
  });
} finally {
  await driver.end().catch(() => {});
  for (const child of children) if (child.exitCode === null) child.kill("SIGTERM");
  // WebKit's helper processes may still be writing their caches for a moment.
  await sleep(500);
  try {
    rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (e) {
    console.log(`# could not remove ${root}: ${e.code}`);
  }
}

console.log(failures ? `${failures} failed` : "all passed");
process.exit(failures ? 1 : 0);
