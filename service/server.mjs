#!/usr/bin/env node
// The Corvane demo service: accounts, the app catalogue with downloadable demo
// apps, AI usage figures, the two browser pages and the launcher's update
// files. Node's own HTTP server, no framework; it listens on loopback only.
//
//   node service/server.mjs [--port 8787] [--test-controls]
//   import { startService } from './service/server.mjs'; await startService({ port: 0, testControls: true })
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

import { Accounts, AccountError, DEMO_EMAIL, DEMO_PASSWORD, publicUser } from './lib/accounts.mjs';
import { aiUsageFor } from './lib/aiUsage.mjs';
import { Catalogue } from './lib/demoApps.mjs';
import { defaultDownloadMode, DownloadCounters, serveDownload } from './lib/downloads.mjs';
import { BadRequest, bearerToken, CORS_HEADERS, readJsonBody, send, sendError, sendHtml, sendJson } from './lib/http.mjs';
import { LauncherUpdates } from './lib/launcher.mjs';
import { googleSignInPage, resetPasswordPage } from './lib/pages.mjs';
import { handleTestControl } from './lib/testControls.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const HOST = '127.0.0.1';

export { DEMO_EMAIL, DEMO_PASSWORD };

function createState(keyFile, publicKeyFile) {
  return {
    accounts: new Accounts(),
    catalogue: new Catalogue(),
    launcher: new LauncherUpdates(keyFile, publicKeyFile),
    appsMode: { mode: 'normal', status: 500, error: null, delayMs: 0 },
    changelog: { entries: null, status: 200, body: null },
    outage: { status: null, drop: false },
    downloads: defaultDownloadMode(),
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startService({ port = 8787, testControls = false, updateKeyFile = join(here, 'keys/update.key'), updatePublicKeyFile = join(here, 'keys/update.pub'), log = false } = {}) {
  let state = createState(updateKeyFile, updatePublicKeyFile);
  const requests = [];
  // Body bytes sent per download path since the start or the last reset.
  const downloadCounters = new DownloadCounters();
  let origin = '';

  const requireAccount = (req, res) => {
    const account = state.accounts.accountForToken(bearerToken(req));
    if (!account) sendError(res, 401, 'Not signed in');
    return account;
  };

  const authAnswer = (res, status, account) =>
    sendJson(res, status, { token: state.accounts.issueToken(account), user: publicUser(account) });

  async function serveApps(res) {
    const { mode, status, error, delayMs } = state.appsMode;
    if (delayMs > 0) await sleep(delayMs);
    if (mode === 'fail') return error === null ? send(res, status, '') : sendError(res, status, error);
    if (mode === 'empty') return sendJson(res, 200, { apps: [] });
    const apps = state.catalogue.list(origin);
    if (mode === 'malformed') return sendJson(res, 200, { apps: [apps[0], null, { ...apps[1], name: undefined }, { id: 'broken' }, ...apps.slice(2)] });
    return sendJson(res, 200, { apps });
  }

  function serveChangelog(res) {
    const { entries, status, body } = state.changelog;
    if (body !== null) return send(res, status, body, { 'Content-Type': 'application/json' });
    return sendJson(res, status, entries ?? state.launcher.changelog);
  }

  async function route(req, res, url) {
    const path = url.pathname;
    const get = req.method === 'GET';
    const post = req.method === 'POST';
    // A HEAD for an app's file tells its size before an install (the launcher's check_disk_space).
    const head = req.method === 'HEAD';
    // A test outage: every API request is refused with a status, or its
    // connection dropped without an answer.
    if (path.startsWith('/api/') && state.outage.drop) return res.destroy();
    if (path.startsWith('/api/') && state.outage.status !== null) return sendError(res, state.outage.status, 'Service unavailable');

    if (post && path === '/api/auth/login') {
      const { email, password } = await readJsonBody(req);
      return authAnswer(res, 200, state.accounts.login(email, password));
    }
    if (post && path === '/api/auth/register') {
      const { email, password, name } = await readJsonBody(req);
      return authAnswer(res, 201, state.accounts.register(email, password, name));
    }
    if (get && path === '/api/auth/me') {
      const account = requireAccount(req, res);
      return account && sendJson(res, 200, { user: publicUser(account) });
    }
    if (post && path === '/api/account/password') {
      const account = requireAccount(req, res);
      if (!account) return;
      const { currentPassword, newPassword } = await readJsonBody(req);
      state.accounts.changePassword(account, currentPassword, newPassword);
      return sendJson(res, 200, { ok: true });
    }
    if (get && path === '/api/me/ai') {
      const account = requireAccount(req, res);
      return account && sendJson(res, 200, aiUsageFor(account));
    }
    if (get && path === '/api/apps') return serveApps(res);
    const latest = /^\/api\/apps\/([^/]+)\/latest$/.exec(path);
    if (get && latest) {
      const platform = url.searchParams.get('platform') || 'WINDOWS';
      const channel = url.searchParams.get('channel') || 'STABLE';
      const release = state.catalogue.release(decodeURIComponent(latest[1]), platform, channel);
      if (!release) return sendError(res, 404, `No ${platform} ${channel} release of this app`);
      return sendJson(res, 200, state.catalogue.releaseRecord(release, origin));
    }
    if ((get || head) && path.startsWith('/downloads/')) {
      const file = state.catalogue.file(path);
      if (!file) return sendError(res, 404, 'No such file');
      if (!requireAccount(req, res)) return;
      return serveDownload(req, res, path, file, state.downloads, downloadCounters);
    }
    const icon = /^\/icons\/([^/]+)\.svg$/.exec(path);
    if (get && icon) {
      const svg = state.catalogue.icon(icon[1]);
      return svg ? send(res, 200, svg, { 'Content-Type': 'image/svg+xml' }) : sendError(res, 404, 'No such icon');
    }
    if (get && path === '/api/auth/google') {
      const account = state.accounts.demoAccount();
      return sendHtml(res, 200, googleSignInPage(state.accounts.issueToken(account), account.email));
    }
    if (get && path === '/reset-password') return sendHtml(res, 200, resetPasswordPage());
    if (get && path === '/launcher/latest.json') {
      const manifest = state.launcher.manifest();
      return manifest ? sendJson(res, 200, manifest) : send(res, 204, '');
    }
    if (get && path === '/launcher/changelog.json') return serveChangelog(res);
    if (get && path.startsWith('/launcher/files/')) {
      const file = state.launcher.file(path);
      return file ? send(res, 200, file, { 'Content-Type': 'application/octet-stream' }) : sendError(res, 404, 'No such file');
    }
    if (testControls && path.startsWith('/__test/')) return handleTestControl(req, res, path, service);
    return sendError(res, 404, 'Not found');
  }

  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', origin);
    requests.push({ method: req.method, path: url.pathname, query: url.search, authorization: req.headers.authorization ?? null });
    if (log) console.log(`${req.method} ${url.pathname}${url.search}`);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS_HEADERS);
      return res.end();
    }
    try {
      await route(req, res, url);
    } catch (err) {
      if (res.headersSent) return res.destroy();
      if (err instanceof AccountError || err instanceof BadRequest) return sendError(res, err.status, err.message);
      console.error(err);
      sendError(res, 500, 'Internal error');
    }
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });
  origin = `http://${HOST}:${server.address().port}`;

  const service = {
    url: origin,
    port: server.address().port,
    requests,
    reset() {
      state = createState(updateKeyFile, updatePublicKeyFile);
      downloadCounters.clear();
    },
    // ranges: whether downloads offer byte ranges (206 answers); fault:
    // { afterBytes, action: 'cut' | 'stall', every } ends or stalls the next
    // download (or every one, with every) after that many body bytes; null
    // ends the fault.
    setDownloadMode({ ranges = true, fault = null } = {}) {
      if (fault !== null) {
        const { afterBytes, action = 'cut', every = false } = fault;
        if (!Number.isSafeInteger(afterBytes) || afterBytes < 0) throw new BadRequest('fault.afterBytes must be a byte count');
        if (action !== 'cut' && action !== 'stall') throw new BadRequest('fault.action must be "cut" or "stall"');
        fault = { afterBytes, action, every: !!every };
      }
      state.downloads = { ranges: !!ranges, fault };
    },
    // Body bytes sent per download path ({ "/downloads/…": n }).
    downloadBytesSent() {
      return downloadCounters.snapshot();
    },
    clearDownloadCounters() {
      downloadCounters.clear();
    },
    // mode: 'normal' | 'fail' | 'empty' | 'malformed'; a failure answers
    // `status` with {error} when `error` is a text, or with an empty body when
    // it is null; 'malformed' mixes entries no card can be drawn from (null,
    // one without a name, one with only an id) into the catalogue.
    setAppsMode({ mode = 'normal', status = 500, error = null, delayMs = 0 } = {}) {
      state.appsMode = { mode, status, error, delayMs };
    },
    // Every /api/ request answers `status` (a 503, say), or, with drop, has
    // its connection closed unanswered; {} ends the outage.
    setOutage({ status = null, drop = false } = {}) {
      state.outage = { status, drop };
    },
    // Takes the app with this slug out of the catalogue, or with
    // withdrawn false puts it back.
    withdrawApp({ slug, withdrawn = true } = {}) {
      try {
        state.catalogue.withdraw(String(slug), !!withdrawn);
      } catch (err) {
        throw new BadRequest(err.message);
      }
    },
    publishAppRelease(release) {
      try {
        return state.catalogue.publish(release);
      } catch (err) {
        throw new BadRequest(err.message);
      }
    },
    async publishLauncherRelease(release) {
      try {
        return await state.launcher.publish(release, origin);
      } catch (err) {
        throw new BadRequest(err.message);
      }
    },
    clearLauncherRelease() {
      state.launcher.clear();
    },
    // entries: a replacement changelog; body: raw text served instead (to
    // show a broken answer); status: the status it is served with.
    setChangelog({ entries = null, status = 200, body = null } = {}) {
      state.changelog = { entries, status, body };
    },
    // Stops listening, its state kept: connections are refused as when the
    // service is down, until resume() listens again on the same port.
    pause() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
    resume() {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(service.port, HOST, () => {
          server.off('error', reject);
          resolve();
        });
      });
    },
    issueToken(email = DEMO_EMAIL) {
      const account = state.accounts.accountByEmail(email);
      if (!account) throw new BadRequest(`No account ${email}`);
      return state.accounts.issueToken(account);
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
  return service;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const args = process.argv.slice(2);
  const portArg = args.indexOf('--port');
  const port = portArg >= 0 ? Number(args[portArg + 1]) : 8787;
  const service = await startService({ port, testControls: args.includes('--test-controls'), log: args.includes('--log') });
  console.log(`Corvane demo service on ${service.url}`);
  console.log(`Demo account: ${DEMO_EMAIL} / ${DEMO_PASSWORD}`);
  if (args.includes('--test-controls')) console.log('Test controls enabled under /__test/');
}
