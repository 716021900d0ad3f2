// The demo service as the end-to-end flows use it: on the loopback origin the
// launcher was built for, with its test controls on.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { repoRoot } from './launcher.mjs';
import { Launcher, onWindows, Profile } from './target.mjs';
import { recorderBinary } from './wine.mjs';

// The origin the launcher's page is built for, as CMake writes it from the
// build settings; the demo service listens there.
function builtServiceOrigin() {
  const file = join(repoRoot, 'build', 'page', '.env');
  const value = /^VITE_SERVICE_BASE_URL=(.*)$/m.exec(readFileSync(file, 'utf8'))?.[1]?.trim() ?? '';
  const url = URL.canParse(value) ? new URL(value) : null;
  if (!url || url.protocol !== 'http:' || url.hostname !== '127.0.0.1' || !url.port)
    throw new Error(`${file}: the launcher is built for "${value}"; the demo service needs http://127.0.0.1:<port>`);
  return url;
}
const built = builtServiceOrigin();
export const SERVICE_ORIGIN = built.origin;

export async function startDemoService() {
  const { startService, DEMO_EMAIL, DEMO_PASSWORD } = await import(join(repoRoot, 'service', 'server.mjs'));
  const service = await startService({ port: Number(built.port), testControls: true });
  const control = async (path, body = {}) => {
    const res = await fetch(`${SERVICE_ORIGIN}/__test/${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${path} failed: ${res.status} ${await res.text()}`);
    return res.json();
  };
  const stack = { service, control, email: DEMO_EMAIL, password: DEMO_PASSWORD };
  if (onWindows) await publishWindowsApps(stack);
  return stack;
}

// The demo apps are shell scripts, which Windows cannot start: under Wine
// every app's release is the windowed stand-in app (it records how it was
// started), under the file name the service gives it with ".exe", served
// from a loopback server of the test's. The service's close ends it too.
async function publishWindowsApps(stack) {
  const bytes = readFileSync(recorderBinary);
  const sha256 = createHash('sha256').update(bytes).digest('hex');
  const files = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    res.end(bytes);
  });
  await new Promise((resolve) => files.listen(0, '127.0.0.1', resolve));
  const closeService = stack.service.close.bind(stack.service);
  stack.service.close = async () => {
    files.close();
    files.closeAllConnections();
    await closeService();
  };
  const { apps } = await (await fetch(`${SERVICE_ORIGIN}/api/apps`)).json();
  for (const app of apps) {
    for (const { platform, channel } of app.latest) {
      const query = `platform=${platform}&channel=${channel}`;
      const release = await (await fetch(`${SERVICE_ORIGIN}/api/apps/${app.slug}/latest?${query}`)).json();
      const fileName = release.fileName.replace(/\.sh$/, '.exe');
      const url = `http://127.0.0.1:${files.address().port}/${fileName}`;
      await stack.control('app-release', {
        slug: app.slug, version: release.version, platform, channel,
        file: { url, sha256, size: bytes.length, fileName },
      });
    }
  }
}

// One demo service and one launcher on the profile `name` for a whole test
// file: started before its first test and closed after its last. The
// returned object's `stack` and `launcher` are set once the tests run.
export function launcherForThisFile(name) {
  const run = { profile: new Profile(name), stack: undefined, launcher: undefined };
  before(async () => {
    run.stack = await startDemoService();
    run.launcher = await Launcher.open(run.profile);
  });
  after(async () => {
    await run.launcher?.close();
    run.profile.endPrograms();
    await run.stack?.service.close();
  });
  return run;
}

// The card of the app named `name`: the nearest element around its name that
// holds the card's actions.
export function cardXPath(name) {
  return `//*[normalize-space(.)='${name}']/ancestor::*[.//button][1]`;
}
