// The Linux web view's relay between the page's world and the host's, as the
// host injects it (the same file's text), both halves run here in one window
// with a stand-in message handler: every call answered once, in the order the
// handler answers, and a page without the relay told so at once.
import { describe, expect, it } from 'vitest';

import shimSource from './shim.js?raw';
import relaySource from './worldRelay.js?raw';
import type { HostBridge, Transport } from './types';

type Handler = { postMessage(text: string): Promise<unknown> };

// A window of its own per test: events, and the handler when there is one.
function freshWindow(handler?: Handler) {
  return Object.assign(new EventTarget(), handler ? { webkit: { messageHandlers: { corvane: handler } } } : {});
}

// Each half in a scope of its own, as the host wraps them.
const installHostRelay = (win: EventTarget) =>
  new Function('window', `${relaySource}\ninstallHostRelay();`)(win);
const pageTransport = (win: EventTarget) =>
  new Function('window', `${relaySource}\nreturn pageRelayTransport();`)(win) as NonNullable<Transport>;

describe('the relay between the page and the host world', () => {
  it('answers each call once, in the order the handler answers, errors as rejections', async () => {
    const answers: { text: string; settle: (ok: boolean, value: string) => void }[] = [];
    const win = freshWindow({
      postMessage: (text) =>
        new Promise((resolve, reject) =>
          answers.push({ text, settle: (ok, value) => (ok ? resolve(value) : reject(new Error(value))) }),
        ),
    });
    installHostRelay(win);
    const post = pageTransport(win);

    const settled: string[] = [];
    const note = (name: string) => [
      (text: string) => settled.push(`${name} ok ${text}`),
      (e: Error) => settled.push(`${name} err ${e.message}`),
    ] as const;
    const calls = [
      post('{"cmd":"a"}').then(...note('a')),
      post('{"cmd":"b: with colons"}').then(...note('b')),
      post('{"cmd":"c"}').then(...note('c')),
    ];
    expect(answers.map((a) => a.text)).toEqual(['{"cmd":"a"}', '{"cmd":"b: with colons"}', '{"cmd":"c"}']);

    // Answered out of order, one with an error, one twice.
    answers[2]!.settle(true, '{"ok":"c:1"}');
    answers[0]!.settle(false, 'the page has gone');
    answers[1]!.settle(true, '{"ok":2}');
    answers[1]!.settle(true, '{"ok":"again"}');
    await Promise.all(calls);
    expect(settled).toEqual(['c ok {"ok":"c:1"}', 'a err the page has gone', 'b ok {"ok":2}']);
  });

  it('gives the shim its calls and replies through the relay', async () => {
    const win = freshWindow({ postMessage: async (text) => JSON.stringify({ ok: JSON.parse(text).cmd }) });
    installHostRelay(win);
    const page = { __CORVANE__: undefined as HostBridge | undefined };
    new Function('window', 'post', `${shimSource}\ninstallCorvaneBridge(post);`)(page, pageTransport(win));
    await expect(page.__CORVANE__!.invoke('app.version')).resolves.toBe('app.version');
  });

  it('fails a call at once when no relay takes it', async () => {
    // The relay finds no handler to post to, as where the host never injected it.
    const bare = freshWindow();
    installHostRelay(bare);
    await expect(pageTransport(bare)('{"cmd":"app.version"}')).rejects.toThrow('host bridge unavailable');
  });
});
