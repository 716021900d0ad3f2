// The demo service over real loopback HTTP.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { get as httpGet } from 'node:http';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { DEMO_EMAIL, startService } from '../server.mjs';

const here = dirname(fileURLToPath(import.meta.url));

async function call(service, path, { method = 'GET', token, body } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(service.url + path, { method, headers, body: body && JSON.stringify(body) });
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    // Not JSON: the text alone is the answer.
  }
  return { status: res.status, json, text, headers: res.headers };
}

// Starts a downloaded demo app, waits for its log line and ends it: the app
// must keep running after it has written the line.
async function runsAndLogs(bytes, expected) {
  const dir = await mkdtemp(join(tmpdir(), 'corvane-app-'));
  const log = join(dir, 'demo.log');
  const program = join(dir, 'app.sh');
  await writeFile(program, bytes, { mode: 0o755 });
  const child = spawn(program, [], { env: { ...process.env, CORVANE_DEMO_LOG: log }, stdio: 'ignore' });
  try {
    let text = '';
    for (let i = 0; i < 50 && !text.includes(expected); i++) {
      await new Promise((r) => setTimeout(r, 100));
      text = await readFile(log, 'utf8').catch(() => '');
    }
    assert.match(text, new RegExp(expected));
    assert.equal(child.exitCode, null);
  } finally {
    child.kill();
    await rm(dir, { recursive: true, force: true });
  }
}

// One GET read to its end or to its cut: the status, the headers, every body
// byte that arrived, and whether the body came whole.
function rawGet(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = httpGet(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      const done = (complete) => resolve({ status: res.statusCode, headers: res.headers, bytes: Buffer.concat(chunks), complete });
      res.on('end', () => done(res.complete));
      res.on('error', () => done(false));
      res.on('aborted', () => done(false));
    });
    req.on('error', reject);
    // A stalled transfer is given up after a short while, as a client would.
    req.setTimeout(500, () => req.destroy());
  });
}

describe('demo service', () => {
  let service;
  before(async () => {
    service = await startService({ port: 0, testControls: true });
  });
  after(() => service.close());

  test('answers a CORS preflight for the page on either launcher origin', async () => {
    // The Linux launcher's page and the Windows launcher's page.
    for (const origin of ['corvane-app://localhost', 'https://corvane.invalid']) {
      const res = await fetch(`${service.url}/api/auth/login`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization' },
      });
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), '*', origin);
      assert.match(res.headers.get('access-control-allow-headers'), /Content-Type, Authorization/, origin);
    }
  });

  test('signs in, registers and changes passwords with clear errors', async () => {
    const cases = [
      ['/api/auth/login', { email: DEMO_EMAIL, password: 'wrong-pass' }, 401, 'Invalid email or password'],
      ['/api/auth/login', { email: '', password: '' }, 400, 'Email and password are required'],
      ['/api/auth/register', { email: DEMO_EMAIL.toUpperCase(), password: 'long-enough' }, 409, 'An account with this email already exists'],
      ['/api/auth/register', { email: 'new@corvane.dev', password: 'short' }, 400, 'Password must be at least 8 characters'],
    ];
    for (const [path, body, status, error] of cases) {
      const res = await call(service, path, { method: 'POST', body });
      assert.deepEqual([res.status, res.json?.error], [status, error], path);
    }
    const reg = await call(service, '/api/auth/register', { method: 'POST', body: { email: 'new@corvane.dev', password: 'first-pass' } });
    assert.equal(reg.status, 201);
    assert.equal(reg.json.user.email, 'new@corvane.dev');
    const me = await call(service, '/api/auth/me', { token: reg.json.token });
    assert.equal(me.json.user.email, 'new@corvane.dev');

    const wrong = await call(service, '/api/account/password', { method: 'POST', token: reg.json.token, body: { currentPassword: 'nope', newPassword: 'second-pass' } });
    assert.deepEqual([wrong.status, wrong.json.error], [400, 'Current password is incorrect']);
    const ok = await call(service, '/api/account/password', { method: 'POST', token: reg.json.token, body: { currentPassword: 'first-pass', newPassword: 'second-pass' } });
    assert.equal(ok.status, 200);
    const login = await call(service, '/api/auth/login', { method: 'POST', body: { email: 'new@corvane.dev', password: 'second-pass' } });
    assert.equal(login.status, 200);
  });

  test('refuses account endpoints without a valid token', async () => {
    for (const path of ['/api/auth/me', '/api/me/ai']) {
      for (const token of [undefined, 'made-up']) {
        const res = await call(service, path, { token });
        assert.deepEqual([res.status, res.json.error], [401, 'Not signed in'], `${path} ${token}`);
      }
    }
    const bad = await fetch(`${service.url}/api/auth/login`, { method: 'POST', body: '{not json' });
    assert.equal(bad.status, 400);
  });

  test('serves releases whose download needs the token and matches its digest', async () => {
    const { json } = await call(service, '/api/apps');
    const comingSoon = json.apps.filter((a) => !a.latest.some((r) => r.platform === 'WINDOWS' && r.channel === 'STABLE'));
    assert.ok(comingSoon.length >= 1 && json.apps.length - comingSoon.length >= 3);

    const release = (await call(service, '/api/apps/quill/latest?platform=WINDOWS&channel=STABLE')).json;
    assert.ok(release.url.startsWith(service.url));
    assert.equal((await fetch(release.url)).status, 401);
    const token = service.issueToken();
    const res = await fetch(release.url, { headers: { Authorization: `Bearer ${token}` } });
    const bytes = Buffer.from(await res.arrayBuffer());
    assert.equal(res.headers.get('content-length'), String(bytes.length));
    assert.equal(createHash('sha256').update(bytes).digest('hex'), release.sha256);
    // A HEAD tells the size alone, with the token as a GET needs it.
    assert.equal((await fetch(release.url, { method: 'HEAD' })).status, 401);
    const head = await fetch(release.url, { method: 'HEAD', headers: { Authorization: `Bearer ${token}` } });
    assert.equal(head.status, 200);
    assert.equal(head.headers.get('content-length'), String(bytes.length));
    assert.equal((await head.arrayBuffer()).byteLength, 0);
    await runsAndLogs(bytes, 'quill 1.4.2 started');

    assert.equal((await call(service, '/api/apps/ledger/latest')).status, 404);
    service.publishAppRelease({ slug: 'quill', version: '1.5.0' });
    const newer = (await call(service, '/api/apps/quill/latest')).json;
    assert.equal(newer.version, '1.5.0');
    assert.notEqual(newer.sha256, release.sha256);
    // The older release's address keeps working.
    assert.equal((await fetch(release.url, { headers: { Authorization: `Bearer ${token}` } })).status, 200);

    // A release may name a file another server holds; malformed ones are refused.
    const file = { url: 'http://127.0.0.1:9/file', sha256: 'a'.repeat(64), size: 1 << 30, fileName: 'big.bin' };
    const published = await call(service, '/__test/app-release', { method: 'POST', body: { slug: 'tempo', version: '2.0.0', file } });
    assert.equal(published.status, 200);
    assert.deepEqual((await call(service, '/api/apps/tempo/latest')).json, { version: '2.0.0', ...file });
    for (const bad of [{ ...file, url: 'file:///etc/passwd' }, { ...file, fileName: '../x' }, { ...file, sha256: 'zz' }]) {
      const refused = await call(service, '/__test/app-release', { method: 'POST', body: { slug: 'tempo', version: '2.0.1', file: bad } });
      assert.equal(refused.status, 400, JSON.stringify(bad));
    }
  });

  test('serves byte ranges of a release under its ETag, and cuts or stalls transfers on request', async () => {
    service.reset();
    const token = service.issueToken();
    const auth = { Authorization: `Bearer ${token}` };
    const release = service.publishAppRelease({ slug: 'tempo', version: '5.0.0', padBytes: 300_000 });
    const url = service.url + release.path;
    const whole = await rawGet(url, auth);
    assert.equal(whole.status, 200);
    assert.equal(whole.headers['accept-ranges'], 'bytes');
    const etag = whole.headers.etag;
    assert.match(etag, /^"[0-9a-f]{32}"$/);
    assert.equal(whole.bytes.length, release.size);
    assert.equal(createHash('sha256').update(whole.bytes).digest('hex'), release.sha256);
    await runsAndLogs(whole.bytes, 'tempo 5.0.0 started');

    const size = release.size;
    const cases = [
      // [Range, If-Range, status, first byte, Content-Range]
      ['bytes=1000-', etag, 206, 1000, `bytes 1000-${size - 1}/${size}`],
      ['bytes=1000-', undefined, 206, 1000, `bytes 1000-${size - 1}/${size}`],
      ['bytes=10-19', etag, 206, 10, `bytes 10-19/${size}`],
      ['bytes=1000-', '"0000"', 200, 0, undefined],
      ['bytes=1000-', 'Wed, 21 Oct 2015 07:28:00 GMT', 200, 0, undefined],
      ['bytes=0-1,5-6', undefined, 200, 0, undefined],
      ['items=3-', undefined, 200, 0, undefined],
      [`bytes=${size}-`, etag, 416, null, `bytes */${size}`],
    ];
    for (const [range, ifRange, status, first, contentRange] of cases) {
      const headers = { ...auth, Range: range, ...(ifRange ? { 'If-Range': ifRange } : {}) };
      const got = await rawGet(url, headers);
      const label = `${range} / ${ifRange}`;
      assert.equal(got.status, status, label);
      assert.equal(got.headers['content-range'], contentRange, label);
      if (first !== null) assert.deepEqual(got.bytes, whole.bytes.subarray(first, first + got.bytes.length), label);
      if (status === 200) assert.equal(got.bytes.length, size, label);
    }

    // Without range support the whole file comes back and no ranges are offered.
    service.setDownloadMode({ ranges: false });
    const plain = await rawGet(url, { ...auth, Range: 'bytes=1000-' });
    assert.equal(plain.status, 200);
    assert.equal(plain.headers['accept-ranges'], undefined);
    assert.equal(plain.bytes.length, size);

    // A cut once: the first transfer ends early, the next one is whole. The
    // counter shows what left the service.
    service.clearDownloadCounters();
    await call(service, '/__test/downloads', { method: 'POST', body: { fault: { afterBytes: 100_000 } } });
    const cut = await rawGet(url, auth);
    assert.equal(cut.complete, false);
    assert.ok(cut.bytes.length <= 100_000 && cut.bytes.length > 0, String(cut.bytes.length));
    assert.deepEqual(cut.bytes, whole.bytes.subarray(0, cut.bytes.length));
    const rest = await rawGet(url, { ...auth, Range: `bytes=${cut.bytes.length}-`, 'If-Range': etag });
    assert.equal(rest.status, 206);
    assert.ok(rest.complete);
    assert.deepEqual(Buffer.concat([cut.bytes, rest.bytes]), whole.bytes);
    const sent = (await call(service, '/__test/downloads')).json.sent;
    assert.deepEqual(sent, { [release.path]: 100_000 + size - cut.bytes.length });

    // Every time: each transfer is cut, ranges included; a stall holds the
    // connection open with no more bytes.
    service.setDownloadMode({ fault: { afterBytes: 50, every: true } });
    for (const headers of [auth, { ...auth, Range: 'bytes=500-' }]) {
      const again = await rawGet(url, headers);
      assert.equal(again.complete, false);
      assert.ok(again.bytes.length <= 50);
    }
    service.setDownloadMode({ fault: { afterBytes: 70, action: 'stall' } });
    const stalled = await rawGet(url, auth);
    assert.equal(stalled.complete, false);
    assert.equal(stalled.bytes.length, 70);
    assert.equal((await rawGet(url, auth)).bytes.length, size);

    for (const fault of [{ afterBytes: -1 }, { afterBytes: 5, action: 'drop' }, { afterBytes: 'x' }]) {
      assert.equal((await call(service, '/__test/downloads', { method: 'POST', body: { fault } })).status, 400);
    }
    assert.equal((await call(service, '/__test/app-release', { method: 'POST', body: { slug: 'tempo', version: '5.0.1', padBytes: -3 } })).status, 400);
    service.reset();
    assert.deepEqual((await call(service, '/__test/downloads')).json.sent, {});
  });

  test('offers no launcher release until one is published, then a minisign-signed one', async () => {
    assert.equal((await fetch(`${service.url}/launcher/latest.json`)).status, 204);
    const changelog = (await call(service, '/launcher/changelog.json')).json;
    assert.ok(changelog.some((e) => e.version === '0.4.0'));

    const refused = await call(service, '/__test/launcher-release', { method: 'POST', body: { version: '0.5' } });
    assert.deepEqual([refused.status, refused.json.error], [400, "the version '0.5' is not a semantic version (for example 1.2.3 or 1.2.3-beta.1)"]);
    await call(service, '/__test/launcher-release', { method: 'POST', body: { version: '0.5.0', minimumVersion: '0.4.1' } });
    const manifest = (await call(service, '/launcher/latest.json')).json;
    assert.equal(manifest.minimumVersion, '0.4.1');
    assert.deepEqual(Object.keys(manifest.platforms).sort(), ['linux-x86_64', 'windows-x86_64']);
    const entry = manifest.platforms['linux-x86_64'];
    const file = Buffer.from(await (await fetch(entry.url)).arrayBuffer());

    const dir = await mkdtemp(join(tmpdir(), 'corvane-verify-'));
    try {
      await writeFile(join(dir, 'f'), file);
      await writeFile(join(dir, 'f.minisig'), Buffer.from(entry.signature, 'base64'));
      const { stdout } = await promisify(execFile)('minisign', ['-V', '-p', join(here, '../keys/update.pub'), '-m', join(dir, 'f'), '-x', join(dir, 'f.minisig')]);
      assert.match(stdout, /verified/);
      // The signature vouches for the version, so it cannot be offered again as a newer one.
      assert.match(stdout, /Trusted comment: file:\S+\tversion:0\.5\.0\n/);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  test('makes the catalogue fail or empty on request', async () => {
    for (const [mode, status, expected] of [
      [{ mode: 'fail', status: 503, error: 'Catalogue offline' }, 503, { error: 'Catalogue offline' }],
      [{ mode: 'empty' }, 200, { apps: [] }],
    ]) {
      await call(service, '/__test/apps', { method: 'POST', body: mode });
      const res = await call(service, '/api/apps');
      assert.deepEqual([res.status, res.json], [status, expected]);
    }
    service.reset();
    assert.ok((await call(service, '/api/apps')).json.apps.length > 0);
  });

  test('serves a malformed catalogue and an outage on request, the controls still answering', async () => {
    await call(service, '/__test/apps', { method: 'POST', body: { mode: 'malformed' } });
    const apps = (await call(service, '/api/apps')).json.apps;
    assert.ok(apps.includes(null));
    assert.ok(apps.some((a) => a && a.id === 'broken' && a.name === undefined));

    await call(service, '/__test/outage', { method: 'POST', body: { status: 503 } });
    assert.equal((await call(service, '/api/apps')).status, 503);
    await call(service, '/__test/outage', { method: 'POST', body: { drop: true } });
    await assert.rejects(call(service, '/api/auth/me'));
    await call(service, '/__test/outage', { method: 'POST', body: {} });
    assert.equal((await call(service, '/api/apps')).status, 200);
    service.reset();
  });

  test('withdraws an app from the catalogue and its releases on request, and puts it back', async () => {
    const slugs = async () => (await call(service, '/api/apps')).json.apps.map((a) => a.slug);
    await call(service, '/__test/withdraw', { method: 'POST', body: { slug: 'tempo' } });
    assert.equal((await slugs()).includes('tempo'), false);
    assert.equal((await call(service, '/api/apps/tempo/latest')).status, 404);
    assert.equal((await call(service, '/__test/withdraw', { method: 'POST', body: { slug: 'nope' } })).status, 400);
    await call(service, '/__test/withdraw', { method: 'POST', body: { slug: 'tempo', withdrawn: false } });
    assert.ok((await slugs()).includes('tempo'));
    assert.equal((await call(service, '/api/apps/tempo/latest')).status, 200);
    service.reset();
  });

  test('pauses, refusing connections, and resumes on the same port with its state', async () => {
    const token = service.issueToken();
    await service.pause();
    await assert.rejects(call(service, '/api/auth/me', { token }));
    await service.resume();
    assert.equal((await call(service, '/api/auth/me', { token })).status, 200);
  });
});

test('keeps the test controls closed unless asked', async () => {
  const service = await startService({ port: 0 });
  try {
    const res = await call(service, '/__test/apps', { method: 'POST', body: { mode: 'empty' } });
    assert.equal(res.status, 404);
    assert.ok((await call(service, '/api/apps')).json.apps.length > 0);
  } finally {
    await service.close();
  }
});
