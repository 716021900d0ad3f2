#include "bridge/scripts.h"

namespace corvane::bridge {

std::string shim_script(std::string_view transport) {
  return std::string(R"JS(((post) => {
  if (window.__CORVANE__) return;
  const subscriptions = new Map();

  async function invoke(cmd, args) {
    if (!post) throw "host bridge unavailable";
    let text;
    try {
      text = await post(JSON.stringify({ cmd, args: args === undefined ? {} : args }));
    } catch (e) {
      throw String(e && e.message ? e.message : e);
    }
    const reply = JSON.parse(text);
    if (Object.prototype.hasOwnProperty.call(reply, "err")) throw String(reply.err);
    return reply.ok;
  }

  async function listen(event, callback) {
    const id = await invoke("event.listen", { event });
    let handlers = subscriptions.get(event);
    if (!handlers) {
      handlers = new Map();
      subscriptions.set(event, handlers);
    }
    handlers.set(id, callback);
    return async () => {
      handlers.delete(id);
      await invoke("event.unlisten", { event, id });
    };
  }

  function __emit(event, payload) {
    const handlers = subscriptions.get(event);
    if (!handlers) return;
    for (const callback of Array.from(handlers.values())) {
      try {
        callback(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // A batch of [event, payload] pairs as one JSON text, delivered in order.
  function __emitAll(text) {
    for (const [event, payload] of JSON.parse(text)) __emit(event, payload);
  }

  Object.defineProperty(window, "__CORVANE__", {
    value: Object.freeze({ invoke, listen, __emit, __emitAll }),
    writable: false,
    configurable: false,
  });
})()JS") +
         std::string(transport) + ");\n";
}

std::string_view link_click_script() {
  return R"JS((() => {
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.composedPath().find((el) => el instanceof Element && el.tagName === "A" && el.hasAttribute("href"));
    if (!link) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    e.preventDefault();
    window.__CORVANE__.invoke("opener.open_url", { url: url.href }).catch(() => {});
  });
})();
)JS";
}

}  // namespace corvane::bridge
