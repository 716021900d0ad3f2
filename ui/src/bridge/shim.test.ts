// The shim as the host injects it (the same file's text), run against a
// stand-in transport and window: calls and replies, and events delivered in
// the host's runs reaching every listener in order.
import { describe, expect, it } from 'vitest';

import golden from './fixtures/event-runs.json';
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

// The golden file the host's EventBatch test reads too: events, and the
// delivery the host makes of them.
type GoldenEvent = { progress: Record<string, unknown> } | { event: string; payload: unknown };
const cases = golden.cases as { name: string; events: GoldenEvent[]; delivered: EventRun[] }[];
const asEmitted = (e: GoldenEvent): [string, unknown] =>
  'progress' in e ? ['download-progress', e.progress] : [e.event, e.payload];
const progress = cases[0]!.delivered[0]!;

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

  it.each(cases)('turns each delivery of the golden file back into its events: $name', async ({ events, delivered }) => {
    const { bridge } = install();
    // Two listeners per event, each noting what it got in one shared order.
    const first: [string, unknown][] = [];
    const second: [string, unknown][] = [];
    for (const name of new Set(events.map((e) => asEmitted(e)[0]))) {
      await bridge.listen(name, (p) => first.push([name, p]));
      await bridge.listen(name, (p) => second.push([name, p]));
    }
    bridge.__deliver([...delivered, ['nobody-listens', [{}]]]);

    // Field for field and key for key, as the host emitted them.
    expect(JSON.stringify(first)).toBe(JSON.stringify(events.map(asEmitted)));
    // Every listener gets the one payload object.
    expect(second).toHaveLength(first.length);
    second.forEach(([, payload], i) => expect(payload).toBe(first[i]![1]));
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
