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
// answering from `table` (which must outlive the context).
void register_page_scheme(WebKitWebContext* context, const app::assets::Table* table);

// Adds the bridge (with WebKit's transport) and the link-click handler to the
// own origin's top-level documents, and the message handler "corvane" whose
// "script-message-with-reply-received::corvane" signal brings each call.
void add_page_scripts(WebKitUserContentManager* manager);

// One call from that signal: `view` is the web view the page is shown in
// (null once it is gone); its URL, not anything the message says, is the
// call's sender. The reply goes back through `reply`, perhaps later.
void receive_message(bridge::Host& host, WebKitWebView* view, JSCValue* value,
                     WebKitScriptMessageReply* reply);

}  // namespace corvane::shell
