// Page tests talk to real HTTP servers on loopback. The service's address is
// fixed when the page's modules load, so a test starts its server first, then
// points the page at it and imports the modules under test afresh.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

import { vi } from 'vitest';

export function pointPageAt(url: string): void {
  vi.stubEnv('VITE_SERVICE_BASE_URL', url);
  vi.resetModules();
}

export async function startLoopback(handler: (req: IncomingMessage, res: ServerResponse) => void) {
  const server = createServer(handler);
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    url,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
