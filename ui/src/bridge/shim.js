// @ts-check
// The page's side of the bridge: defines window.__CORVANE__ {invoke, listen,
// __deliver}. The host embeds this file at build time and injects it at
// document start, before the page's own scripts, into the launcher's own page
// only, followed by installCorvaneBridge(<transport>), the transport being
// the shell's part (see types.d.ts).
/* exported installCorvaneBridge */

/** @param {import('./types').Transport} post */
function installCorvaneBridge(post) {
  if (window.__CORVANE__) return;
  // Each event's listeners, in the order they listened. A change replaces the
  // array, so a delivery that holds one goes on over what it started with;
  // a listener that stops is marked at once and gets no later event.
  /** @typedef {{ callback: (payload: unknown) => void, active: boolean }} Listener */
  /** @type {Map<string, Listener[]>} */
  const subscriptions = new Map();

  /**
   * @param {string} cmd
   * @param {Record<string, unknown>} [args]
   * @returns {Promise<unknown>}
   */
  async function invoke(cmd, args) {
    if (!post) throw 'host bridge unavailable';
    let text;
    try {
      text = await post(JSON.stringify({ cmd, args: args === undefined ? {} : args }));
    } catch (e) {
      const message = /** @type {{ message?: unknown } | null | undefined} */ (e)?.message;
      throw String(message || e);
    }
    const reply = JSON.parse(text);
    if (Object.prototype.hasOwnProperty.call(reply, 'err')) throw String(reply.err);
    return reply.ok;
  }

  /**
   * @param {string} event
   * @param {(payload: unknown) => void} callback
   */
  async function listen(event, callback) {
    const id = Number(await invoke('event.listen', { event }));
    /** @type {Listener} */
    const listener = { callback, active: true };
    subscriptions.set(event, [...(subscriptions.get(event) ?? []), listener]);
    return async () => {
      if (listener.active) {
        listener.active = false;
        const rest = (subscriptions.get(event) ?? []).filter((l) => l !== listener);
        if (rest.length > 0) subscriptions.set(event, rest);
        else subscriptions.delete(event);
      }
      await invoke('event.unlisten', { event, id });
    };
  }

  // Every listener gets the one payload object.
  /**
   * @param {Listener[]} listeners
   * @param {unknown} payload
   */
  function emit(listeners, payload) {
    for (let l = 0; l < listeners.length; l++) {
      const listener = /** @type {Listener} */ (listeners[l]);
      if (!listener.active) continue;
      try {
        listener.callback(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // The events of one delivery, run by run, each run's events in order. A
  // delivery runs in one script evaluation, and a listener is added only
  // once the host has answered its call, so no listener arrives within it.
  /** @param {import('./types').EventRun[]} runs */
  function __deliver(runs) {
    for (const run of runs) {
      const listeners = subscriptions.get(run[0]);
      if (!listeners) continue;
      if (run.length === 2) {
        for (const payload of run[1]) emit(listeners, payload);
        continue;
      }
      const [, count, keys, values] = run;
      // Which fields have a value per event, decided once per run rather
      // than once per event.
      const perEvent = values.map((value) => Array.isArray(value));
      for (let i = 0; i < count; i++) {
        /** @type {Record<string, unknown>} */
        const payload = {};
        for (let k = 0; k < keys.length; k++) {
          payload[/** @type {string} */ (keys[k])] = perEvent[k] ? /** @type {unknown[]} */ (values[k])[i] : values[k];
        }
        emit(listeners, payload);
      }
    }
  }

  /** @type {import('./types').HostBridge} */
  const bridge = Object.freeze({ invoke, listen, __deliver });
  Object.defineProperty(window, '__CORVANE__', { value: bridge, writable: false, configurable: false });
}
