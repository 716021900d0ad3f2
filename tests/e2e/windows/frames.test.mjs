// Frames inside the launcher's page, with the real corvane.exe and a real
// engine behind WebView2's interfaces (the stand-in runtime and Chromium):
// only the top-level document of the own origin reaches the host. Runs in
// the Windows end-to-end suite only (CORVANE_E2E_TARGET=windows).
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { userInfo } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { waitFor } from '../lib/launcher.mjs';
import { startDemoService } from '../lib/stack.mjs';
import { recorderBinary, WineLauncher, WineProfile } from '../lib/wine.mjs';

let stack;
before(async () => {
  stack = await startDemoService();
});
after(async () => {
  await stack?.service.close();
});

// Every start of a program in the probe folder is recorded (the recorder
// writes its command line), so a call that reached run_file shows.
const PROBE_SLUG = 'frame-probe';
const probePath = (name) =>
  `C:\\users\\${userInfo().username}\\AppData\\Roaming\\com.corvane.app\\apps\\${PROBE_SLUG}\\${name}.exe`;
const callsOf = (name) => [
  `${name}.1:${JSON.stringify({ cmd: 'run_file', args: { path: probePath(name) } })}`,
  `${name}.2:${JSON.stringify({ cmd: 'app.version', args: {} })}`,
];

// A frame's own script: each call through every way a frame might reach
// the host (its own window's channel, the engine's binding, the parent's
// channel when the parent lets it), then what it found, to the page.
const frameScript = (name, { parent }) => `
  const found = { frame: ${JSON.stringify(name)}, webview: typeof (window.chrome && window.chrome.webview),
                  binding: typeof globalThis.__corvaneWebView };
  for (const call of ${JSON.stringify(callsOf(name))}) {
    try { window.chrome.webview.postMessage(call); } catch {}
    try { globalThis.__corvaneWebView(JSON.stringify({ kind: 'message', json: JSON.stringify(call) })); } catch {}
    ${parent ? 'try { parent.chrome.webview.postMessage(call); } catch {}' : ''}
  }
  parent.postMessage(found, '*');`;
const frameDocument = (name, options) => `<!doctype html><title>${name}</title><script>${frameScript(name, options)}</script>`;

// The four kinds of frame, as an HTML injection or a compromised
// dependency could put them into the page.
const FRAMES = ['srcdoc', 'sandboxed', 'data', 'crossorigin'];
const injectFrames = (launcher, otherOrigin, { parentReachable }) =>
  launcher.script(
    `const [docs, other] = arguments;
     const add = (attributes) => document.body.append(Object.assign(document.createElement('iframe'), attributes));
     add({ srcdoc: docs.srcdoc });
     const sandboxed = document.createElement('iframe');
     sandboxed.setAttribute('sandbox', 'allow-scripts');
     sandboxed.srcdoc = docs.sandboxed;
     document.body.append(sandboxed);
     add({ src: 'data:text/html,' + encodeURIComponent(docs.data) });
     add({ src: other + '/frame' });`,
    {
      // A same-origin frame is the page's own document and reaches its
      // window anyway; what keeps it from running is the policy.
      srcdoc: frameDocument('srcdoc', { parent: parentReachable }),
      sandboxed: frameDocument('sandboxed', { parent: true }),
      data: frameDocument('data', { parent: true }),
    },
    otherOrigin,
  );

// Records what reaches the page: the frames' reports, replies on the
// top-level channel, and the policy's refusals.
const WATCH = `
  window.__frames = []; window.__replies = []; window.__violations = [];
  addEventListener('message', (e) => { if (e.data && e.data.frame) window.__frames.push(e.data); });
  window.chrome.webview.addEventListener('message', (e) => window.__replies.push(e.data));
  document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));`;

// The page's own calls, sent after the frames': once both are answered and
// its program started, every earlier call has been decided.
async function pageControl(launcher, profile, name) {
  await launcher.script(`for (const call of arguments[0]) window.chrome.webview.postMessage(call);`, callsOf(name));
  await waitFor(
    async () => (await launcher.script('return window.__replies.map((r) => r.id)')).includes(`${name}.2`),
    'the page\'s own calls to be answered',
  );
  await waitFor(() => runs(profile).some((line) => line.includes(`\\${name}.exe`)), `the page's own run_file of ${name}.exe`);
  const replies = await launcher.script('return window.__replies');
  assert.match(replies.find((r) => r.id === `${name}.2`).reply, /"ok":"\d+\.\d+\.\d+/);
  return replies;
}
const runs = (profile) => profile.readLines(profile.runsLog);
// Replies to calls under a frame's ids (the page's own calls carry ids of their own).
const framesAnswered = (replies) => replies.filter((r) => FRAMES.some((name) => String(r.id).startsWith(`${name}.`)));

test('frames in the page reach nothing of the host: the policy keeps them from loading or running, and past it they have no channel', { timeout: 240000 }, async () => {
  const profile = new WineProfile('frames');
  const probeFolder = profile.appFolder(PROBE_SLUG);
  mkdirSync(probeFolder, { recursive: true });
  for (const name of [...FRAMES, 'page1', 'page2']) copyFileSync(recorderBinary, join(probeFolder, `${name}.exe`));

  // Another origin on loopback that serves a frame.
  const otherHits = [];
  const other = createServer((request, response) => {
    otherHits.push(request.url);
    response.setHeader('content-type', 'text/html');
    response.end(frameDocument('crossorigin', { parent: true }));
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const otherOrigin = `http://127.0.0.1:${other.address().port}`;

  const launcher = await WineLauncher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');

    // As served: the policy refuses the data: and the other origin's frame
    // (nothing is even asked of that origin), and the srcdoc frames inherit
    // it, so their inline scripts never run.
    await launcher.script(WATCH);
    await injectFrames(launcher, otherOrigin, { parentReachable: true });
    let replies = await pageControl(launcher, profile, 'page1');
    const violations = await launcher.script('return window.__violations');
    // Chromium names a refused data: frame with an empty address and a
    // cross-origin one by its origin only.
    assert.deepEqual(violations.filter((v) => v.startsWith('frame-src')).sort(), ['frame-src ', `frame-src ${otherOrigin}`]);
    assert.deepEqual(otherHits, []);
    assert.deepEqual(await launcher.script('return window.__frames'), []);
    assert.deepEqual(framesAnswered(replies), []);

    // With the policy off, every frame loads and runs its script: the web
    // view still gives none of them a channel to the host.
    await launcher.relay.enforcePagePolicy(false);
    await launcher.script('window.__before = true; setTimeout(() => location.reload(), 0)');
    await waitFor(async () => (await launcher.script('return window.__before === undefined && document.readyState === "complete"').catch(() => false)), 'the page to load again');
    await launcher.waitText('Sign in with Google');
    await launcher.script(WATCH);
    await injectFrames(launcher, otherOrigin, { parentReachable: false });
    await waitFor(async () => (await launcher.script('return window.__frames.length')) === FRAMES.length, 'every frame to report');
    const reports = await launcher.script('return window.__frames');
    assert.deepEqual(
      reports.sort((a, b) => a.frame.localeCompare(b.frame)),
      [...FRAMES].sort().map((frame) => ({ frame, webview: 'undefined', binding: 'undefined' })),
    );
    assert.deepEqual(otherHits, ['/frame']);
    replies = await pageControl(launcher, profile, 'page2');
    assert.deepEqual(framesAnswered(replies), []);

    // Not one of the frames' run_file calls started its program.
    assert.deepEqual(runs(profile).filter((line) => FRAMES.some((name) => line.includes(`\\${name}.exe`))), []);
  } finally {
    await launcher.close();
    profile.endPrograms();
    other.close();
  }
});
