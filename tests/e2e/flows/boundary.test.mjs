// The boundary between what the window shows and what the host does, tried in
// the real Linux window as an attacker would. Frames of every kind put into
// the page try the host's message handler (a program of the launcher's own
// apps folder, and the app's version), and none gets through; the page's
// world has no handler of its own either, only the bridge. A script the page
// did not ship does not run, the page cannot take the window to another
// address, and a link the user follows goes to the default browser.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { Launcher, sleep, waitFor } from '../lib/launcher.mjs';
import { Profile } from '../lib/profile.mjs';

const profile = new Profile('boundary');
let launcher;
let foreign;

// A page of another origin on loopback, which notes every request it gets.
function startForeignServer(probe) {
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(req.url === '/frame' ? `<!doctype html><script>${probe('cross-origin')}</script>` : '<p>elsewhere</p>');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => {
          server.closeAllConnections();
          return new Promise((r) => server.close(r));
        },
      }),
    );
  });
}

// A program in the launcher's own apps folder, which the host would start for
// its own page; it notes its start in `marker`.
const appFolder = profile.appFolder('probe');
const marker = join(profile.root, 'probe-started');
const program = join(appFolder, 'probe.sh');

// What a frame's script tries: the handler, if its world has one, asked to
// start the program and for the app's version; what it found goes to the
// top window by postMessage, which no policy stops.
const probe = (name) => `(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
  const tell = (what) => parent.postMessage(JSON.stringify({ frame: ${JSON.stringify(name)}, what }), '*');
  if (!handler) return tell('no handler');
  handler.postMessage(JSON.stringify({ cmd: 'run_file', args: { path: ${JSON.stringify(program)} } }));
  handler.postMessage(JSON.stringify({ cmd: 'app.version', args: {} })).then(
    (reply) => tell('reply ' + reply), (e) => tell('refused ' + e));
})();`;

before(async () => {
  mkdirSync(appFolder, { recursive: true });
  writeFileSync(program, `#!/bin/sh\necho started >> '${marker}'\n`);
  chmodSync(program, 0o755);
  foreign = await startForeignServer(probe);
  launcher = await Launcher.open(profile);
  await launcher.waitText('Sign in with Google');
});

after(async () => {
  await launcher?.close();
  profile.endPrograms();
  await foreign?.close();
});

test("the page's world has no handler, and its bridge reaches the host", async () => {
  const found = await launcher.script(`
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
    return window.__CORVANE__.invoke('app.version').then((version) => ({ handler: typeof handler, version }));`);
  assert.equal(found.handler, 'undefined');
  assert.match(found.version, /^\d+\.\d+\.\d+/);
});

test('no frame reaches the host, whatever its kind', async () => {
  const frames = {
    srcdoc: { srcdoc: `<script>${probe('srcdoc')}</script>` },
    sandboxed: { srcdoc: `<script>${probe('sandboxed')}</script>`, sandbox: 'allow-scripts' },
    data: { src: `data:text/html,${encodeURIComponent(`<script>${probe('data')}</script>`)}` },
    'cross-origin': { src: `${foreign.origin}/frame` },
  };
  await launcher.script(
    `window.__probeHeard = [];
     window.addEventListener('message', (e) => window.__probeHeard.push(String(e.data)));
     for (const [name, attributes] of Object.entries(arguments[0])) {
       const frame = document.createElement('iframe');
       frame.id = 'probe-' + name;
       for (const [key, value] of Object.entries(attributes)) frame.setAttribute(key, value);
       document.body.append(frame);
     }`,
    frames,
  );
  // Time for each frame to load and call, were it allowed to.
  await sleep(3000);

  // Whether or not a frame's own script was allowed to run, a script that
  // does run in it (WebDriver's) finds no handler there either.
  for (const name of Object.keys(frames)) {
    await launcher.driver.switchTo().frame(await launcher.driver.findElement(By.id(`probe-${name}`)));
    const inFrame = await launcher.script(
      'return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane);',
    );
    await launcher.driver.switchTo().defaultContent();
    assert.equal(inFrame, 'undefined', `the ${name} frame has the handler`);
  }
  const heard = (await launcher.script('return window.__probeHeard;')).map((text) => JSON.parse(text));
  assert.deepEqual(heard.filter((h) => h.what !== 'no handler'), [], 'a frame reached the handler');
  assert.equal(existsSync(marker), false, 'a frame started the program');

  // The program itself can be started by the own page: the marker's absence
  // above is the boundary's doing, not a program that cannot run.
  await launcher.script(`return window.__CORVANE__.invoke('run_file', { path: arguments[0] });`, program);
  await waitFor(() => existsSync(marker), 'the own page to start the program');
});

test('a script the page did not ship does not run', async () => {
  const outcome = await launcher.script(`
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.head.append(script);
    return new Promise((resolve) => setTimeout(() => resolve({ ran: window.__inlineRan === true, violations }), 500));`);
  assert.equal(outcome.ran, false);
  assert.ok(outcome.violations.length > 0 && outcome.violations.every((d) => d.startsWith('script-src')), outcome.violations.join());
});

test('the page cannot take the window elsewhere, and a followed link goes to the browser', async () => {
  const own = await launcher.driver.getCurrentUrl();
  await launcher.script('location.href = arguments[0];', `${foreign.origin}/by-script`);
  await launcher.script('window.open(arguments[0]);', `${foreign.origin}/by-window-open`);
  await sleep(1500);
  assert.equal(await launcher.driver.getCurrentUrl(), own);
  assert.deepEqual(foreign.requests.filter((url) => url.startsWith('/by-')), []);
  await launcher.waitText('Sign in with Google');

  // A plain link the user clicks, and one to a new window: each to the
  // default browser, the window staying where it is.
  await launcher.script(
    `for (const [text, target] of [['plain link', ''], ['new window link', '_blank']]) {
       const link = document.createElement('a');
       link.textContent = text;
       link.href = arguments[0] + '/' + text.replaceAll(' ', '-');
       if (target) link.target = target;
       document.body.prepend(link);
     }`,
    foreign.origin,
  );
  await (await launcher.find(launcher.byText('plain link', 'a'))).click();
  await (await launcher.find(launcher.byText('new window link', 'a'))).click();
  await waitFor(() => profile.openedUrls.length === 2, 'both links to reach the default browser');
  assert.deepEqual(profile.openedUrls.sort(), [`${foreign.origin}/new-window-link`, `${foreign.origin}/plain-link`]);
  assert.equal(await launcher.driver.getCurrentUrl(), own);
  assert.deepEqual(foreign.requests.filter((url) => url.endsWith('-link')), []);
});
