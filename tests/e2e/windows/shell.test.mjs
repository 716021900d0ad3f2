// The Windows window shell with a real engine behind WebView2's interfaces
// (the stand-in runtime and Chromium): what only the Windows shell decides.
// Runs in the Windows end-to-end suite only (CORVANE_E2E_TARGET=windows).
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { By, waitFor } from '../lib/launcher.mjs';
import { startDemoService } from '../lib/stack.mjs';
import { closeMessageBox, WineLauncher, WineProfile } from '../lib/wine.mjs';

// Every test is bounded: a launcher or browser that stops answering fails it.
let stack;
before(async () => {
  stack = await startDemoService();
});
after(async () => {
  await stack?.service.close();
});

const standinLog = (profile) => (existsSync(profile.standinLog) ? readFileSync(profile.standinLog, 'utf8') : '');
const logged = (profile, line) => waitFor(() => standinLog(profile).includes(line), `the stand-in to log "${line}"`);

test('closing the window ends corvane.exe with status 0, after the web view was closed and released; its profile is in Local AppData', { timeout: 180000 }, async () => {
  const profile = new WineProfile('close');
  const launcher = await WineLauncher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');
    assert.ok(existsSync(join(profile.webViewFolder, 'EBWebView', 'Local State')), 'Chromium keeps the profile there');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
  assert.equal(launcher.closeStatus, 0);
  const log = standinLog(profile);
  assert.match(log, /controller 1 closed, parent window alive/);
  assert.match(log, /exit: no stand-in objects left/);
  assert.doesNotMatch(log, /fault:/);
});

test('the page stays the page: scripts cannot navigate it away, open windows or close it, a dropped file does not reach it; links the user follows go to the browser', { timeout: 180000 }, async () => {
  const profile = new WineProfile('page');
  const launcher = await WineLauncher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');

    // The page's own scripts do these, after the driver's call has returned
    // (a driver waiting inside a call that opens a window can miss its answer).
    const later = (body) => launcher.script(`setTimeout(() => { ${body} }, 0)`);
    await later("location.href = 'https://example.invalid/elsewhere'");
    await logged(profile, 'navigation cancelled https://example.invalid/elsewhere');
    await later("window.open('https://example.com/popup')");
    await logged(profile, 'new window https://example.com/popup: handled');
    await later('window.close()');
    await logged(profile, 'window.close() raised to 0 handlers');
    assert.equal(await launcher.script('return location.origin'), 'https://corvane.invalid');

    // A file dropped on the window: AllowExternalDrop is off, so it never
    // reaches the page (which would otherwise see the drag and open the file).
    await launcher.script(`window.__dragEvents = 0;
      for (const type of ['dragenter', 'dragover', 'drop']) addEventListener(type, () => window.__dragEvents++, true);`);
    const dropped = join(profile.root, 'dropped.txt');
    writeFileSync(dropped, 'a file from the desktop\n');
    launcher.relay.dropFiles([dropped]);
    await logged(profile, 'drop refused: AllowExternalDrop is off');
    assert.equal(await launcher.script('return window.__dragEvents'), 0);

    // Links the user clicks: one that opens a new window, one in place.
    await launcher.script(`
      for (const [text, href, target] of [['Help', 'https://example.com/help', '_blank'], ['Terms', 'https://example.com/terms', '']]) {
        const a = document.createElement('a');
        Object.assign(a, { href, target, textContent: text });
        a.style.cssText = 'position:fixed;top:0;left:' + (text === 'Help' ? 0 : 100) + 'px;z-index:9;background:white';
        document.body.append(a);
      }`);
    await (await launcher.find(By.linkText('Help'))).click();
    await (await launcher.find(By.linkText('Terms'))).click();
    await waitFor(() => profile.openedUrls.length === 2, 'the browser to be asked twice');
    assert.deepEqual(profile.openedUrls.sort(), ['https://example.com/help', 'https://example.com/terms']);
    await launcher.waitText('Sign in with Google');
    assert.equal(await launcher.script('return location.origin'), 'https://corvane.invalid');
    assert.doesNotMatch(standinLog(profile), /fault:/);
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
});

test('after the renderer crashes the page is loaded again and comes back signed in', { timeout: 180000 }, async () => {
  const profile = new WineProfile('crash');
  const launcher = await WineLauncher.open(profile);
  try {
    await signIn(launcher, stack.email, stack.password);
    await launcher.relay.crashRenderer();
    await logged(profile, 'renderer exited');
    await logged(profile, 'reload https://corvane.invalid/');
    await launcher.reattach();
    await launcher.waitText('All apps');
    await launcher.screenshot('30-after-renderer-crash');
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
  assert.equal(launcher.closeStatus, 0);
});

test('after the browser process ends, a new environment and web view open the page again; a second end within a minute shows the failure box', { timeout: 180000 }, async () => {
  const profile = new WineProfile('browser-exit');
  const launcher = await WineLauncher.open(profile);
  try {
    await launcher.waitText('Sign in with Google');
    launcher.relay.killBrowser();
    await logged(profile, 'browser process exited');
    await logged(profile, 'controller 2 created');
    await launcher.relay.ready;
    await launcher.reattach();
    await launcher.waitText('Sign in with Google');
    assert.match(standinLog(profile), /environment 2 data folder/);
    await launcher.screenshot('31-after-browser-exit');

    // Without a browser process there is nothing to show a page with.
    launcher.relay.killBrowser();
    const box = await closeMessageBox(profile, launcher.relay);
    assert.equal(box.title, 'Corvane');
    assert.match(box.text, /^Corvane's window stopped working\./);
    assert.equal(await launcher.exitStatus(30000), 101);
  } finally {
    await launcher.close();
    profile.endPrograms();
  }
  const log = standinLog(profile);
  assert.match(log, /controller 2 closed, parent window alive/);
  assert.doesNotMatch(log, /environment 3/);
  assert.match(log, /exit: no stand-in objects left/);
  assert.doesNotMatch(log, /fault:/);
  assert.match(readFileSync(join(profile.root, 'corvane.log'), 'utf8'), /Failed to setup app: the web view's browser process ended for the second time within a minute/);
});
