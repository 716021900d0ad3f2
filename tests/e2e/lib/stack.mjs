// The demo service as the end-to-end flows use it: on the loopback origin the
// launcher was built for, with its test controls on.
import { join } from 'node:path';

import { repoRoot } from './launcher.mjs';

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

// The card of the app named `name`: the nearest element around its name that
// holds the card's actions.
export function cardXPath(name) {
  return `//*[normalize-space(.)='${name}']/ancestor::*[.//button][1]`;
}
