// The engine behind the stand-in WebView2 runtime (tests/windows/webview2_standin):
// a relay that lets the stand-in WebView2Loader.dll, running inside corvane.exe
// under Wine, drive Debian's Chromium over the DevTools protocol.
//
//   corvane.exe ─ WebView2 calls ─▶ stand-in DLL ─ TCP, 127.0.0.1 ─▶ relay ─ DevTools ─▶ Chromium
//
// The DLL and the relay speak JSON, one object per line. The DLL sends
// operations, each with a number `n` when it wants the answer
// ({"done": n, …}):
//   open {dataFolder, process}    a new web view (process: the launcher's process id). Chromium is started for the first one, with the
//                                 launcher's data folder (as a path on this side) as its profile, so
//                                 local storage lives where the launcher put its web view's data;
//                                 later ones start over at about:blank in the same browser
//   add-script {source}           a script run in every new document (answer: {name})
//   navigate {url} / reload       top-level navigation
//   execute {source}              a script in the current document (answer: {json}, the value as JSON)
//   post {json}                   a message event for the document's chrome.webview
//   filter {pattern, context}     requests matching the pattern are asked about (WebResourceRequested)
//   answer {request, action, …}   how a paused request goes on: continue, fail, or
//                                 fulfill {status, reason, headers: [[name, value]…], body (Base64)}
//   close                         the web view is closed
//   drop {files}                  files dropped on the window, raised in the page as a real drag
//                                 and drop (only when the launcher left AllowExternalDrop on)
// The relay sends events:
//   request {request, url, method, type, main, user}  a paused request: a top-level document
//                                 (main; NavigationStarting first) or one a filter matches
//   loading {url, error}          a new top-level document has committed (ContentLoading)
//   message {source, json, text?} chrome.webview.postMessage from the top-level document
//   new-window {url, user}        window.open or a link with a target (the new target is closed)
//   window-close                  window.close() in the top-level document
//   process-failed {kind}         "renderer" (the page's renderer ended) or "browser"
//   close-window                  the test closes the launcher's window, as a user would
//   drop {files}                  the test drops files on the window; the stand-in answers with
//                                 the drop operation, or refuses it as WebView2 does when the
//                                 launcher turned AllowExternalDrop off
//
// chrome.webview is a script added to every new document before any of the
// launcher's: postMessage and addEventListener("message") as WebView2 defines
// them, over a DevTools binding. The message's source is the URL of the frame
// the binding was called from, as the relay knows it, never what the page says.
// The channel is the top-level document's only: WebView2 hands a frame's
// messages to an ICoreWebView2Frame handler, never to the web view's own
// WebMessageReceived, and the launcher takes no frame. So a frame gets no
// chrome.webview, the binding itself is taken out of every frame's reach
// before any script of the page runs, and a call that still comes from
// another frame is dropped.
//
// Run alone: node webview2-relay.mjs (prints the relay's and Chromium's ports).
import { spawn } from 'node:child_process';
import { openSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

import WebSocket from 'ws';

const BINDING = '__corvaneWebView';

// Installed in every top-level document before the launcher's own scripts.
const WEBVIEW_SCRIPT = `(() => {
  const send = globalThis.${BINDING};
  delete globalThis.${BINDING};
  if (window.top !== window) return;
  const target = new EventTarget();
  const webview = {
    postMessage(message) {
      const json = JSON.stringify(message);
      if (json === undefined) throw new TypeError("The message cannot be serialized");
      send(JSON.stringify({ kind: "message", json }));
    },
    addEventListener: (type, listener, options) => target.addEventListener(type, listener, options),
    removeEventListener: (type, listener, options) => target.removeEventListener(type, listener, options),
  };
  Object.defineProperty(webview, "__deliver", {
    value: (data) => target.dispatchEvent(new MessageEvent("message", { data })),
  });
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, "webview", { value: webview, enumerable: true });
  // WebView2 raises WindowCloseRequested for window.close(); Chromium itself
  // ignores the call in a window no script opened.
  window.close = () => send(JSON.stringify({ kind: "close" }));
})();`;

// WebView2's resource contexts, by their number, as DevTools resource types.
const RESOURCE_TYPES = {
  1: 'Document', 2: 'Stylesheet', 3: 'Image', 4: 'Media', 5: 'Font', 6: 'Script', 7: 'XHR', 8: 'Fetch',
  9: 'TextTrack', 10: 'EventSource', 11: 'WebSocket', 12: 'Manifest', 13: 'SignedExchange', 14: 'Ping',
  15: 'CSPViolationReport', 16: 'Other',
};

export async function startRelay({ logFile, chromium = process.env.CORVANE_CHROMIUM ?? 'chromium' }) {
  const relay = new Relay(logFile, chromium);
  await relay.start();
  return relay;
}

class Relay {
  #pending = new Map();
  #nextCommand = 1;
  #socket = null; // the DLL's connection
  #buffer = '';
  #filters = [];
  #scripts = [];
  #frames = new Map(); // frame id -> URL
  #contexts = new Map(); // execution context id -> frame id
  #userNavigation = null; // the last user-started navigation the page asked for

  constructor(logFile, chromium) {
    this.logFile = logFile;
    this.chromium = chromium;
    this.events = [];
    this.opened = 0; // web views opened, by every launcher that connected
    this.#expectBrowser();
  }

  // `ready` settles once Chromium runs and its page is attached (at the
  // first "open", and again at the first "open" after the browser ended).
  #ready;
  #expectBrowser() {
    this.ready = new Promise((resolve, reject) => {
      this.#ready = { resolve, reject, settled: false };
    });
    this.ready.catch(() => {});
  }

  async start() {
    this.server = createServer((socket) => this.#accept(socket));
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.port = this.server.address().port;
  }

  // Asks the launcher's window to close, as its close button would.
  closeWindow() {
    this.#send({ event: 'close-window' });
  }

  // Drops files (paths on this side) on the launcher's window.
  dropFiles(files) {
    this.#send({ event: 'drop', files });
  }

  // Whether a launcher is connected, and a promise that settles when that
  // connection ends (its process has ended).
  get connected() {
    return Boolean(this.#socket && !this.#socket.destroyed);
  }

  get disconnected() {
    return this.#disconnected;
  }

  // Ends the browser process at once, as a crash would.
  killBrowser() {
    this.browser?.kill('SIGKILL');
  }

  // Whether the page's content-security policy is enforced, from the next
  // document on: off, a test sees what the web view itself lets a frame do
  // once something gets a frame past the policy.
  enforcePagePolicy(enforced) {
    return this.#page('Page.setBypassCSP', { enabled: !enforced });
  }

  // Ends the page's renderer the way a crash does.
  crashRenderer() {
    return this.#page('Page.crash').catch(() => {});
  }

  async #startBrowser(profileDir) {
    const out = openSync(this.logFile, 'a');
    this.browser = spawn(
      this.chromium,
      [
        '--headless=new',
        '--remote-debugging-port=0',
        '--remote-debugging-address=127.0.0.1',
        `--user-data-dir=${profileDir}`,
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-background-networking',
        '--disable-component-update',
        '--window-size=1040,680',
        // The page is served for its own origin by the launcher and calls the
        // service on loopback, as it does inside WebView2 131, which has no
        // local-network permission.
        '--disable-features=LocalNetworkAccessChecks,PrivateNetworkAccessRespectPreflightResults',
        // Chromium refuses its sandbox to root (test machines and containers).
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        'about:blank',
      ],
      { stdio: ['ignore', out, 'pipe'] },
    );
    const endpoint = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('Chromium did not open its DevTools port within 30 s')), 30000);
      this.browser.stderr.on('data', (chunk) => {
        text += chunk;
        const found = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (found) {
          clearTimeout(timer);
          resolve(found[1]);
        }
      });
      this.browser.once('exit', (code) => reject(new Error(`Chromium ended with ${code} before it listened`)));
    });
    this.debuggerAddress = new URL(endpoint).host;
    this.browserExited = new Promise((resolve) => this.browser.once('exit', resolve));
    this.ws = new WebSocket(endpoint, { perMessageDeflate: false, maxPayload: 512 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      this.ws.once('error', reject);
    });
    this.ws.on('message', (data) => this.#fromBrowser(JSON.parse(data.toString())));
    const ws = this.ws;
    this.closingBrowser = false;
    ws.on('close', () => {
      for (const { reject } of this.#pending.values()) reject(new Error('the browser went away'));
      this.#pending.clear();
      if (this.ws !== ws) return;
      this.ws = null;
      this.#frames.clear();
      this.#contexts.clear();
      this.#scripts = [];
      if (this.stopping || this.closingBrowser) return;
      // The next web view gets a new browser.
      this.#expectBrowser();
      this.#emit({ event: 'process-failed', kind: 'browser' });
    });
    const { targetInfos } = await this.#cdp('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    this.pageTarget = page.targetId;
    this.mainFrame = page.targetId;
    const { sessionId } = await this.#cdp('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    this.session = sessionId;
    await this.#cdp('Target.setDiscoverTargets', { discover: true });
    await this.#page('Page.enable');
    await this.#page('Inspector.enable');
    await this.#page('Runtime.enable');
    await this.#page('Runtime.addBinding', { name: BINDING });
    await this.#page('Page.addScriptToEvaluateOnNewDocument', { source: WEBVIEW_SCRIPT });
    await this.#applyFilters();
  }

  // ------------------------------------------------------------ DevTools

  #cdp(method, params = {}, sessionId) {
    const id = this.#nextCommand++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify(message));
    });
  }

  #page(method, params) {
    return this.#cdp(method, params, this.session);
  }

  #fromBrowser(message) {
    if (message.id) {
      const waiting = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    const { method, params } = message;
    if (method === 'Target.targetCreated' && params.targetInfo.openerId === this.pageTarget) {
      // The launcher's web view opens no window of its own.
      this.#cdp('Target.closeTarget', { targetId: params.targetInfo.targetId }).catch(() => {});
      return;
    }
    if (message.sessionId !== this.session) return;
    switch (method) {
      case 'Fetch.requestPaused': {
        const main = params.resourceType === 'Document' && params.frameId === this.mainFrame;
        const user = main && this.#userNavigation === params.request.url;
        if (main) this.#userNavigation = null;
        this.#emit({
          event: 'request',
          request: params.requestId,
          url: params.request.url,
          method: params.request.method,
          type: params.resourceType,
          main,
          user,
        });
        if (!this.#socket) this.#page('Fetch.continueRequest', { requestId: params.requestId }).catch(() => {});
        break;
      }
      case 'Page.frameRequestedNavigation':
        if (params.frameId === this.mainFrame && /anchorClick|formSubmission/.test(params.reason)) {
          this.#userNavigation = params.url;
        }
        break;
      case 'Page.frameNavigated':
        this.#frames.set(params.frame.id, params.frame.url);
        if (!params.frame.parentId) this.crashed = false;
        // The blank page a web view starts with is no navigation of the launcher's.
        if (!params.frame.parentId && params.frame.url !== 'about:blank') {
          this.#emit({
            event: 'loading',
            url: params.frame.unreachableUrl ?? params.frame.url,
            error: Boolean(params.frame.unreachableUrl),
          });
        }
        break;
      case 'Runtime.executionContextCreated':
        if (params.context.auxData?.frameId) this.#contexts.set(params.context.id, params.context.auxData.frameId);
        break;
      case 'Runtime.bindingCalled': {
        if (params.name !== BINDING) break;
        const frame = this.#contexts.get(params.executionContextId);
        if (frame !== this.mainFrame) break;
        // The binding is the page's to call: anything but what the
        // chrome.webview script sends is dropped.
        let payload;
        let value;
        try {
          payload = JSON.parse(params.payload);
          if (payload.kind === 'message') value = JSON.parse(payload.json);
        } catch {
          break;
        }
        if (payload.kind === 'close') {
          this.#emit({ event: 'window-close' });
        } else if (payload.kind === 'message' && typeof payload.json === 'string') {
          const event = { event: 'message', source: this.#frames.get(frame) ?? '', json: payload.json };
          if (typeof value === 'string') event.text = value;
          this.#emit(event);
        }
        break;
      }
      case 'Page.windowOpen':
        this.#emit({ event: 'new-window', url: params.url, user: params.userGesture });
        break;
      case 'Inspector.targetCrashed':
        this.crashed = true;
        this.#emit({ event: 'process-failed', kind: 'renderer' });
        break;
      default:
        break;
    }
  }

  async #applyFilters() {
    const patterns = [{ resourceType: 'Document', requestStage: 'Request' }];
    for (const { pattern, context } of this.#filters) {
      const p = { urlPattern: pattern, requestStage: 'Request' };
      if (RESOURCE_TYPES[context]) p.resourceType = RESOURCE_TYPES[context];
      patterns.push(p);
    }
    await this.#page('Fetch.enable', { patterns });
  }

  // ------------------------------------------------------------ the DLL

  #disconnected = Promise.resolve();

  #accept(socket) {
    // One web view at a time: a newer connection replaces the older one.
    this.#socket?.destroy();
    this.#socket = socket;
    this.#disconnected = new Promise((resolve) => socket.once('close', resolve));
    this.#buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      this.#buffer += chunk;
      let end;
      while ((end = this.#buffer.indexOf('\n')) >= 0) {
        const line = this.#buffer.slice(0, end);
        this.#buffer = this.#buffer.slice(end + 1);
        if (!line) continue;
        let op;
        try {
          op = JSON.parse(line);
        } catch {
          console.error(`relay: not JSON from the stand-in: ${line.slice(0, 80)}`);
          continue;
        }
        this.#queue = this.#queue.then(() => this.#operation(op));
      }
    });
    socket.on('close', () => {
      if (this.#socket === socket) this.#socket = null;
    });
    socket.on('error', () => {});
  }

  // Operations run one after another, in the order the DLL sent them.
  #queue = Promise.resolve();

  async #operation(op) {
    let answer = {};
    try {
      answer = (await this.#run(op)) ?? {};
    } catch (error) {
      answer = { error: String(error.message ?? error) };
    }
    if (op.n) this.#send({ done: op.n, ...answer });
  }

  async #run(op) {
    switch (op.op) {
      case 'open':
        this.opened += 1;
        if (op.process) this.processId = op.process;
        if (!this.ws) {
          // A launcher started again after the last one closed its browser.
          if (this.#ready.settled) this.#expectBrowser();
          try {
            const { mkdirSync, mkdtempSync } = await import('node:fs');
            const { tmpdir } = await import('node:os');
            let folder = op.dataFolder;
            if (folder) mkdirSync(folder, { recursive: true });
            else folder = mkdtempSync(join(tmpdir(), 'corvane-relay-profile-'));
            await this.#startBrowser(folder);
            this.#ready.settled = true;
            this.#ready.resolve();
          } catch (error) {
            this.#ready.settled = true;
            this.#ready.reject(error);
            throw error;
          }
          return {};
        }
        for (const id of this.#scripts) await this.#page('Page.removeScriptToEvaluateOnNewDocument', { identifier: id });
        this.#scripts = [];
        this.#filters = [];
        await this.#applyFilters();
        this.#page('Page.navigate', { url: 'about:blank' }).catch(() => {});
        return {};
      case 'add-script': {
        const { identifier } = await this.#page('Page.addScriptToEvaluateOnNewDocument', { source: op.source });
        this.#scripts.push(identifier);
        return { name: identifier };
      }
      // Navigations are not waited for: their document request pauses until
      // the DLL answers it, which it does through this same queue.
      case 'navigate':
        this.#page('Page.navigate', { url: op.url }).catch(() => {});
        return {};
      case 'reload': {
        // A crashed page is loaded again by navigating to its address: a
        // reload can be lost while the crashed renderer is being replaced.
        const url = this.#frames.get(this.mainFrame);
        if (this.crashed && url) this.#page('Page.navigate', { url }).catch(() => {});
        else this.#page('Page.reload').catch(() => {});
        return {};
      }
      case 'execute': {
        const result = await this.#page('Runtime.evaluate', { expression: op.source, returnByValue: true });
        if (result.exceptionDetails) return { json: 'null', error: result.exceptionDetails.text };
        const json = JSON.stringify(result.result.value);
        return { json: json === undefined ? 'null' : json };
      }
      case 'post':
        await this.#page('Runtime.evaluate', {
          expression: `window.chrome && window.chrome.webview && window.chrome.webview.__deliver(${op.json})`,
        });
        return {};
      case 'filter':
        this.#filters.push({ pattern: op.pattern, context: op.context });
        await this.#applyFilters();
        return {};
      case 'answer':
        return this.#answer(op);
      case 'close':
        // The last web view of the environment is gone, and with it the
        // browser: closing it lets Chromium write its profile out.
        if (!this.ws) return {};
        this.closingBrowser = true;
        await this.#cdp('Browser.close').catch(() => {});
        return {};
      case 'drop':
        await this.#drop(op.files);
        return {};
      default:
        return { error: `unknown operation ${op.op}` };
    }
  }

  // A drag from outside the page, as the desktop's drag and drop hands it to
  // Chromium: it enters, moves over the middle of the page and is dropped.
  async #drop(files) {
    const data = { items: [], files, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await this.#page('Input.dispatchDragEvent', { type, x: 520, y: 340, data });
    }
  }

  async #answer(op) {
    const requestId = op.request;
    if (op.action === 'fail') {
      await this.#page('Fetch.failRequest', { requestId, errorReason: op.reason ?? 'Aborted' });
    } else if (op.action === 'fulfill') {
      await this.#page('Fetch.fulfillRequest', {
        requestId,
        responseCode: op.status,
        responsePhrase: op.reason || undefined,
        responseHeaders: op.headers.map(([name, value]) => ({ name, value })),
        body: op.body,
      });
    } else {
      await this.#page('Fetch.continueRequest', { requestId });
    }
    return {};
  }

  #emit(event) {
    this.events.push(event.event);
    this.#send(event);
  }

  #send(object) {
    if (this.#socket && !this.#socket.destroyed) this.#socket.write(`${JSON.stringify(object)}\n`);
  }

  async close() {
    this.stopping = true;
    this.#socket?.destroy();
    this.server.close();
    this.ws?.close();
    if (this.browser && this.browser.exitCode === null) {
      this.browser.kill();
      await Promise.race([this.browserExited, new Promise((r) => setTimeout(r, 5000))]);
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { tmpdir } = await import('node:os');
  const relay = await startRelay({ logFile: join(tmpdir(), `corvane-relay-${process.pid}.log`) });
  console.log(`CORVANE_STANDIN_RELAY=127.0.0.1:${relay.port}`);
  await relay.ready;
  console.log(`Chromium's DevTools at ${relay.debuggerAddress}`);
}
