// @ts-check
// The Windows web view's way from the page to the host (WebView2). Calls go
// out with window.chrome.webview.postMessage as "<id>:<text>"; replies come
// back as {id, reply} messages, which the host posts to the own page alone.
// Ids carry a random prefix per document, so a late reply to a page that has
// since been reloaded never answers a call of the new one. The host embeds
// this file and passes webView2Transport() to installCorvaneBridge(), inside
// its check that the document is the own origin's top frame.
/* exported webView2Transport */

/**
 * The part of WebView2's window.chrome.webview the transport uses.
 * @typedef {{
 *   postMessage(message: string): void,
 *   addEventListener(type: 'message', listener: (e: { data: unknown }) => void): void,
 * }} WebView
 */

/** @returns {import('./types').Transport} */
function webView2Transport() {
  const holder = /** @type {{ chrome?: { webview?: WebView } }} */ (/** @type {unknown} */ (window));
  const view = holder.chrome && holder.chrome.webview;
  if (!view) return null;
  const page = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join('');
  /** @type {Map<string, (text: string) => void>} */
  const pending = new Map();
  let next = 1;
  view.addEventListener('message', (e) => {
    const m = /** @type {{ id?: unknown, reply?: unknown } | null | undefined} */ (e.data);
    if (!m || typeof m.id !== 'string' || typeof m.reply !== 'string') return;
    const resolve = pending.get(m.id);
    if (!resolve) return;
    pending.delete(m.id);
    resolve(m.reply);
  });
  return (text) =>
    new Promise((resolve) => {
      const id = page + '.' + next++;
      pending.set(id, resolve);
      view.postMessage(id + ':' + text);
    });
}
