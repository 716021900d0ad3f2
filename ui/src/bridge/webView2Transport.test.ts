// The Windows web view's transport as the host injects it (the same file's
// text), against a stand-in window.chrome.webview: each call posted once
// under an id of its own, each reply taken by its id once, and anything else
// on the message channel ignored.
import { describe, expect, it } from 'vitest';

import shimSource from './shim.js?raw';
import transportSource from './webView2Transport.js?raw';
import type { HostBridge, Transport } from './types';

type Listener = (e: { data: unknown }) => void;

// A WebView2 stand-in: what the page posted, and a way to send it messages.
function standinView() {
  const posted: string[] = [];
  const listeners: Listener[] = [];
  return {
    posted,
    send: (data: unknown) => listeners.forEach((l) => l({ data })),
    view: {
      postMessage: (message: string) => posted.push(message),
      addEventListener: (_type: string, listener: Listener) => listeners.push(listener),
    },
  };
}

// In a scope of its own, as the host wraps it.
const transport = (win: object) =>
  new Function('window', `${transportSource}\nreturn webView2Transport();`)(win) as Transport;

const split = (message: string) => {
  const colon = message.indexOf(':');
  return { id: message.slice(0, colon), text: message.slice(colon + 1) };
};

describe('the WebView2 transport', () => {
  it('answers each call once by its id, in the order the replies come, and ignores any other message', async () => {
    const standin = standinView();
    const post = transport({ chrome: { webview: standin.view } })!;
    const settled: string[] = [];
    const calls = [
      post('{"cmd":"a"}').then((t) => settled.push(`a ${t}`)),
      post('{"cmd":"b: with colons"}').then((t) => settled.push(`b ${t}`)),
    ];
    const [a, b] = standin.posted.map(split);
    expect([a!.text, b!.text]).toEqual(['{"cmd":"a"}', '{"cmd":"b: with colons"}']);
    // Ids are what the host takes: letters, digits and dots, one per call.
    expect(a!.id).toMatch(/^[0-9a-z]+\.1$/);
    expect(b!.id).toBe(a!.id.replace(/1$/, '2'));

    for (const stray of [null, 'text', { id: b!.id }, { id: 7, reply: 'x' }, { id: 'other.1', reply: 'x' }]) {
      standin.send(stray);
    }
    standin.send({ id: b!.id, reply: '{"ok":2}' });
    standin.send({ id: b!.id, reply: '{"ok":"again"}' });
    standin.send({ id: a!.id, reply: '{"ok":1}' });
    await Promise.all(calls);
    expect(settled).toEqual(['b {"ok":2}', 'a {"ok":1}']);
  });

  it('gives each document its own id prefix, so a late reply never answers a new page', () => {
    const first = standinView();
    const second = standinView();
    void transport({ chrome: { webview: first.view } })!('{}');
    void transport({ chrome: { webview: second.view } })!('{}');
    expect(split(first.posted[0]!).id).not.toBe(split(second.posted[0]!).id);
  });

  it('gives the shim its calls and replies, and is null where there is no WebView2', async () => {
    const standin = standinView();
    const win = { chrome: { webview: standin.view } };
    const page = { __CORVANE__: undefined as HostBridge | undefined };
    new Function('window', 'post', `${shimSource}\ninstallCorvaneBridge(post);`)(page, transport(win));
    const version = page.__CORVANE__!.invoke('app.version');
    const { id, text } = split(standin.posted[0]!);
    expect(JSON.parse(text)).toEqual({ cmd: 'app.version', args: {} });
    standin.send({ id, reply: '{"ok":"0.4.0"}' });
    await expect(version).resolves.toBe('0.4.0');

    expect(transport({})).toBeNull();
    expect(transport({ chrome: {} })).toBeNull();
  });
});
