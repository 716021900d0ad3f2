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
  /** @type {Map<string, Map<number, (payload: unknown) => void>>} */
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
    let handlers = subscriptions.get(event);
    if (!handlers) {
      handlers = new Map();
      subscriptions.set(event, handlers);
    }
    handlers.set(id, callback);
    const own = handlers;
    return async () => {
      own.delete(id);
      await invoke('event.unlisten', { event, id });
    };
  }

  // Every listener of the event gets the one payload object; a listener that
  // stops listening meanwhile gets no later event.
  /**
   * @param {string} event
   * @param {unknown} payload
   */
  function emit(event, payload) {
    const handlers = subscriptions.get(event);
    if (!handlers) return;
    for (const callback of handlers.values()) {
      try {
        callback(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // The events of one delivery, run by run, each run's events in order.
  /** @param {import('./types').EventRun[]} runs */
  function __deliver(runs) {
    for (const run of runs) {
      if (run.length === 2) {
        for (const payload of run[1]) emit(run[0], payload);
        continue;
      }
      const [event, count, keys, values] = run;
      for (let i = 0; i < count; i++) {
        /** @type {Record<string, unknown>} */
        const payload = {};
        for (let k = 0; k < keys.length; k++) {
          const value = values[k];
          payload[/** @type {string} */ (keys[k])] = Array.isArray(value) ? value[i] : value;
        }
        emit(event, payload);
      }
    }
  }

  /** @type {import('./types').HostBridge} */
  const bridge = Object.freeze({ invoke, listen, __deliver });
  Object.defineProperty(window, '__CORVANE__', { value: bridge, writable: false, configurable: false });
}
