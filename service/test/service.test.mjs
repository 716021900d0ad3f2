// The demo service over real loopback HTTP.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { DEMO_EMAIL, DEMO_PASSWORD, startService } from '../server.mjs';

const here = dirname(fileURLToPath(import.meta.url));

async function call(service, path, { method = 'GET', token, body } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(service.url + path, { method, headers, body: body && JSON.stringify(body) });
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {}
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
