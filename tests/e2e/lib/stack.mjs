// The demo service as the end-to-end flows use it: on the loopback origin the
// launcher was built for, with its test controls on.
import { join } from 'node:path';
import { after, before } from 'node:test';

import { Launcher, repoRoot } from './launcher.mjs';
import { Profile } from './profile.mjs';

export const SERVICE_ORIGIN = 'http://127.0.0.1:8787';

export async function startDemoService() {
  const { startService, DEMO_EMAIL, DEMO_PASSWORD } = await import(join(repoRoot, 'service', 'server.mjs'));
  const service = await startService({ port: 8787, testControls: true });
  const control = async (path, body = {}) => {
    const res = await fetch(`${SERVICE_ORIGIN}/__test/${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${path} failed: ${res.status} ${await res.text()}`);
    return res.json();
  };
  return { service, control, email: DEMO_EMAIL, password: DEMO_PASSWORD };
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
