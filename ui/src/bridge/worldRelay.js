// @ts-check
// The Linux web view's way from the page to the host, in two halves. WebKitGTK
// shows a message handler to every frame of the script world it is registered
// in, so the host registers "corvane" in a world of its own, which no page or
// frame script runs in. Only installHostRelay() runs there, injected into the
// own page's top frame alone; the page's shim (in the page's world) reaches
// it through pageRelayTransport(). The two talk through DOM events on the top
// window carrying strings (the one kind of value that crosses worlds as it
// is), which no other document can dispatch there: a frame of another origin
// cannot touch this window at all. The host embeds this file twice, once per
// world, each time calling one of the two functions.
/* exported installHostRelay, pageRelayTransport */

/**
 * The call event's detail is "<id>:<call text>"; the reply event's detail is
 * "<id>:ok:<reply text>" or "<id>:err:<message>".
 * @typedef {{ call: string, reply: string }} RelayEvents
 */

/** @returns {RelayEvents} */
function relayEvents() {
  return { call: 'corvane-relay-call', reply: 'corvane-relay-reply' };
}

// In the host's world: takes each call the page's half dispatches, posts it
// to the handler, and dispatches the handler's answer back under the call's
// id. Taking a call is acknowledged at once (the event's default is
// prevented), so the page's half knows it has been heard.
function installHostRelay() {
  const events = relayEvents();
  const holder = /** @type {{ webkit?: { messageHandlers?: Record<string, { postMessage(text: string): Promise<unknown> }> } }} */ (
    /** @type {unknown} */ (window)
  );
  const handler = holder.webkit?.messageHandlers?.corvane;
  if (!handler) return;
  /**
   * @param {string} id
   * @param {'ok' | 'err'} kind
   * @param {string} text
   */
  const answer = (id, kind, text) =>
    window.dispatchEvent(new CustomEvent(events.reply, { detail: `${id}:${kind}:${text}` }));
  window.addEventListener(events.call, (e) => {
    const detail = /** @type {CustomEvent} */ (e).detail;
    if (typeof detail !== 'string') return;
    const colon = detail.indexOf(':');
    if (colon <= 0) return;
    e.preventDefault();
    const id = detail.slice(0, colon);
    handler.postMessage(detail.slice(colon + 1)).then(
      (reply) => answer(id, 'ok', String(reply)),
      (error) => answer(id, 'err', String(/** @type {{ message?: unknown } | null} */ (error)?.message || error)),
    );
  });
}

// In the page's world: the shim's transport. Each call gets an id; its reply
// settles the call's promise once, and a call no relay took fails at once.
/** @returns {import('./types').Transport} */
function pageRelayTransport() {
  const events = relayEvents();
  /** @type {Map<string, { resolve: (text: string) => void, reject: (error: Error) => void }>} */
  const pending = new Map();
  let nextId = 1;
  window.addEventListener(events.reply, (e) => {
    const detail = /** @type {CustomEvent} */ (e).detail;
    if (typeof detail !== 'string') return;
    const first = detail.indexOf(':');
    const second = detail.indexOf(':', first + 1);
    if (first <= 0 || second < 0) return;
    const id = detail.slice(0, first);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const text = detail.slice(second + 1);
    if (detail.slice(first + 1, second) === 'ok') call.resolve(text);
    else call.reject(new Error(text));
  });
  return (text) =>
    new Promise((resolve, reject) => {
      const id = String(nextId++);
      pending.set(id, { resolve, reject });
      const event = new CustomEvent(events.call, { detail: `${id}:${text}`, cancelable: true });
      if (window.dispatchEvent(event)) {
        pending.delete(id);
        reject(new Error('host bridge unavailable'));
      }
    });
}
