// Two real launcher processes under the display of scripts/test: the first is
// driven through WebKitWebDriver (the end-to-end suite's Launcher) so its real
// page can be observed; later launches run without a display, which proves
// they never try to open a window (they would fail with status 101). The
// tests run in order and share the first instance.
//
//   node --test --test-concurrency=1 tests/integration/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { Launcher, launcherBinary, sleep, waitFor } from '../e2e/lib/launcher.mjs';
import { Profile } from '../e2e/lib/profile.mjs';

// The profile's own folders and a stand-in default handler (xdg-open) that
// records the links it is asked to open instead of starting a browser.
const profile = new Profile('integration');
const headless = { ...profile.env };
delete headless.DISPLAY;
delete headless.WAYLAND_DISPLAY;

// A later launch, run to its end: {status, stderr}.
function launch(args) {
  const r = spawnSync(launcherBinary, args, { env: headless, timeout: 20000, encoding: 'utf8' });
  return { status: r.status, stderr: r.stderr };
}

let first;
// The URL events the first instance's page has received, and its current URLs.
const seen = () => first.script('return window.__seen;');
const current = () => first.script('return window.__CORVANE__.invoke("deep_link.get_current");');

before(async () => {
  first = await Launcher.open(profile, { args: ['corvane://auth?token=first'] });
});

after(async () => {
  await first?.close();
  profile.endPrograms();
  // WebKit's helper processes may still be writing their caches for a moment.
  await sleep(500);
  rmSync(profile.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a first launch with a corvane URL starts and reports it as the current URL list', async () => {
  const answer = await waitFor(
    () =>
      first.script(`
        if (!window.__CORVANE__) return null;
        return window.__CORVANE__.invoke("deep_link.get_current").then((v) => ({ v }), (e) => ({ e }));`),
    "the page's bridge",
  );
  assert.deepEqual(answer, { v: ['corvane://auth?token=first'] });
  await first.script(`
    window.__seen = [];
    return window.__CORVANE__.listen("url-received", (p) => window.__seen.push(p)).then(() => true);`);
});

test('a second launch with a corvane URL hands it over and ends with status 0', async () => {
  const r = launch(['corvane://auth?token=abc']);
  assert.equal(r.status, 0, r.stderr);
  const events = await waitFor(async () => ((await seen()).length ? seen() : null), 'the URL event');
  assert.deepEqual(events, [['corvane://auth?token=abc']]);
  assert.deepEqual(await current(), ['corvane://auth?token=abc']);
});

test('second launches with more arguments, other schemes or none emit nothing', async () => {
  for (const args of [['corvane://auth?token=zzz', '--extra'], ['https://example.com/'], ['not a url'], []]) {
    const r = launch(args);
    assert.equal(r.status, 0, `${JSON.stringify(args)}: ${r.stderr}`);
  }
  // The hand-overs above were answered only after they were handled, so a
  // URL event from any of them would already be in the page.
  await sleep(500);
  assert.deepEqual(await seen(), [['corvane://auth?token=abc']]);
  assert.deepEqual(await current(), ['corvane://auth?token=abc']);
});

test('an argument containing | never counts as one URL', async () => {
  const r = launch(['corvane://auth?token=a|b']);
  assert.equal(r.status, 0, r.stderr);
  await sleep(300);
  assert.equal((await seen()).length, 1);
});

test('external links go to the default handler; other clicks stay in the web view', async () => {
  const outcome = await first.script(`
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
    return {
      blank: click("https://corvane.example/blank", "_blank"),
      plain: click("https://corvane.example/plain"),
      ctrl: click("mailto:help@corvane.example", "", { ctrlKey: true }),
      alt: click("https://corvane.example/alt", "_blank", { altKey: true }),
      scheme: click("corvane://auth?token=x", "_blank"),
    };`);
  assert.deepEqual(outcome, { blank: true, plain: false, ctrl: true, alt: false, scheme: false });
  const urls = await waitFor(() => (profile.openedUrls.length >= 2 ? profile.openedUrls : null), 'the opened links');
  assert.deepEqual(urls, ['https://corvane.example/blank', 'mailto:help@corvane.example']);
  await first.script('localStorage.setItem("cv_probe", "kept");');
});

test('after the first instance exits, the next launch is a first instance again', async () => {
  await first.close();
  first = undefined;
  // Without a display a first instance cannot open its window, so this
  // status and message show that no running instance took the launch.
  const r = await waitFor(() => {
    const attempt = launch(['corvane://auth?token=later']);
    return attempt.status === 101 ? attempt : null;
  }, 'the lock to be released');
  assert.match(r.stderr, /^Failed to setup app: /m);

  // The next real first instance keeps the page's local storage.
  first = await Launcher.open(profile);
  const stored = await waitFor(
    () => first.script('return window.__CORVANE__ ? { v: localStorage.getItem("cv_probe") } : null;'),
    'the page',
  );
  assert.deepEqual(stored, { v: 'kept' });
  assert.equal(launch(['corvane://auth?token=again']).status, 0);
});
