// The shim as the host injects it (the same file's text), run against a
// stand-in transport and window: calls and replies, and events delivered in
// the host's runs reaching every listener in order.
import { describe, expect, it } from 'vitest';

import shimSource from './shim.js?raw';
import type { EventRun, HostBridge, Transport } from './types';

interface Page {
  bridge: HostBridge;
  calls: { cmd: string; args: unknown }[];
}

function install(answer?: (cmd: string, args: Record<string, unknown>) => unknown, transport?: Transport): Page {
  const page = { __CORVANE__: undefined as HostBridge | undefined };
  const calls: Page['calls'] = [];
  let nextId = 1;
  const post: Transport =
    transport !== undefined
      ? transport
      : async (text) => {
          const { cmd, args } = JSON.parse(text) as { cmd: string; args: Record<string, unknown> };
          calls.push({ cmd, args });
          if (cmd === 'event.listen') return JSON.stringify({ ok: nextId++ });
          if (cmd === 'event.unlisten') return JSON.stringify({ ok: null });
          try {
            return JSON.stringify({ ok: answer ? answer(cmd, args) : null });
          } catch (e) {
            return JSON.stringify({ err: String(e) });
          }
        };
  new Function('window', 'post', `${shimSource}\ninstallCorvaneBridge(post);`)(page, post);
  return { bridge: page.__CORVANE__ as HostBridge, calls };
}

const progress: EventRun = [
  'download-progress',
  3,
  ['slug', 'pct', 'downloaded', 'total'],
  ['quill', 7, [16384, 32768, 49152], 1048576],
];

describe('the host bridge shim', () => {
  it('answers calls with the reply value or rejects with a plain text', async () => {
    const { bridge, calls } = install((cmd) => {
      if (cmd === 'app.version') return '0.4.0';
      throw 'Command x not found';
    });
    await expect(bridge.invoke('app.version')).resolves.toBe('0.4.0');
    await expect(bridge.invoke('x', { a: 1 })).rejects.toBe('Command x not found');
    expect(calls).toEqual([
      { cmd: 'app.version', args: {} },
      { cmd: 'x', args: { a: 1 } },
    ]);
    const failing = install(undefined, async () => {
      throw new Error('view gone');
    });
    await expect(failing.bridge.invoke('app.version')).rejects.toBe('view gone');
    await expect(install(undefined, null).bridge.invoke('app.version')).rejects.toBe('host bridge unavailable');
  });

  it('expands each run into one payload per event, in order, for every listener', async () => {
    const { bridge } = install();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const urls: unknown[] = [];
    await bridge.listen('download-progress', (p) => first.push(p));
    await bridge.listen('download-progress', (p) => second.push(p));
    await bridge.listen('url-received', (p) => urls.push(p));

    bridge.__deliver([
      progress,
      ['url-received', [['corvane://a'], ['corvane://b']]],
      ['download-progress', 1, ['slug', 'pct', 'downloaded', 'total'], ['other', 100, 5, 5]],
      ['nobody-listens', [{}]],
    ]);

    expect(first).toEqual([
      { slug: 'quill', pct: 7, downloaded: 16384, total: 1048576 },
      { slug: 'quill', pct: 7, downloaded: 32768, total: 1048576 },
      { slug: 'quill', pct: 7, downloaded: 49152, total: 1048576 },
      { slug: 'other', pct: 100, downloaded: 5, total: 5 },
    ]);
    expect(Object.keys(first[0] as object)).toEqual(['slug', 'pct', 'downloaded', 'total']);
    expect(second).toEqual(first);
    expect(second[1]).toBe(first[1]);
    expect(urls).toEqual([['corvane://a'], ['corvane://b']]);
  });

  it('stops a listener that unsubscribes within a delivery, and a throwing listener stops no other', async () => {
    const { bridge, calls } = install();
    const seen: unknown[] = [];
    const errors: unknown[] = [];
    const log = console.error;
    console.error = (e: unknown) => errors.push(e);
    try {
      await bridge.listen('download-progress', () => {
        throw new Error('listener broke');
      });
      const stop = await bridge.listen('download-progress', (p) => {
        seen.push(p);
        void stop();
      });
      bridge.__deliver([progress]);
    } finally {
      console.error = log;
    }
    expect(seen).toHaveLength(1);
    expect(errors).toHaveLength(3);
    expect(calls.at(-1)).toEqual({ cmd: 'event.unlisten', args: { event: 'download-progress', id: 2 } });
  });
});
