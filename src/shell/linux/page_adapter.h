#pragma once
// What the Linux shell does with the web view's page traffic, apart from the
// window: requests for the own origin's scheme and the page's calls, each
// handed to the shared front (shell/page_files.h, shell/page_calls.h), and the
// scripts that give the page its side of the bridge.
#include <webkit2/webkit2.h>

#include "app/assets.h"
#include "bridge/host.h"

namespace corvane::shell {

// Registers the own origin's scheme on `context`, secure and CORS-enabled,
// answering from `table` (which must outlive the context), every response with
// the front's headers (the content-security policy among them).
void register_page_scheme(WebKitWebContext* context, const app::assets::Table* table);

// Adds the bridge and the link-click handler to the own origin's top-level
// documents, and the message handler "corvane" whose
// "script-message-with-reply-received::corvane" signal brings each call. The
// handler lives in a script world of the host's own, which only a relay
// injected into the same top-level documents uses; the bridge in the page's
// world reaches it through that relay (bridge::page_relay_transport), and no
// frame's script reaches it at all.
void add_page_scripts(WebKitUserContentManager* manager);

// One call from that signal: `view` is the web view the page is shown in
// (null once it is gone); its URL, not anything the message says, is the
// call's sender (only its top frame's relay can post one). The reply goes
// back through `reply`, perhaps later.
void receive_message(bridge::Host& host, WebKitWebView* view, JSCValue* value,
                     WebKitScriptMessageReply* reply);

}  // namespace corvane::shell
