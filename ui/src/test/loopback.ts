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

export interface ReceivedRequest {
  method: string;
  url: string;
  body: string;
}

// A loopback service that answers every request with the status and body last
// set by `answer` (200 and `{}` at first) and keeps what it received, for
// tests of the requests an endpoint operation sends.
export async function startRecorder() {
  const received: ReceivedRequest[] = [];
  let next = { status: 200, body: '{}' };
  const server = await startLoopback((req, res) => {
    let body = '';
    req.on('data', (chunk: Buffer) => (body += chunk.toString()));
    req.on('end', () => {
      received.push({ method: req.method ?? '', url: req.url ?? '', body });
      res.writeHead(next.status, { 'Content-Type': 'application/json' });
      res.end(next.body);
    });
  });
  return {
    ...server,
    received,
    answer: (status: number, body: string) => void (next = { status, body }),
  };
}
