#pragma once
#include <string>
#include <string_view>

namespace corvane::bridge {

// Defines window.__CORVANE__ {invoke, listen, __deliver} (ui/src/bridge/shim.js,
// embedded at build time). Injected at document start, before the page's own
// scripts, into the launcher's own page only. `transport` is the web view's
// part: a script expression giving a function that posts a call's text to the
// host and resolves with the reply's text (or null when the host cannot be
// reached).
std::string shim_script(std::string_view transport);

// Sends clicks on external links (target "_blank", or Ctrl/Shift held) to the
// system's default handler instead of navigating the web view
// (ui/src/bridge/linkClick.js).
std::string link_click_script();

// The two halves of a web view's way to a message handler that lives in a
// script world of the host's own, away from every frame's scripts
// (ui/src/bridge/worldRelay.js): a transport expression for shim_script(),
// run in the page's world, and the script that relays its calls to the
// handler "corvane", run in the host's world of the top frame.
std::string page_relay_transport();
std::string host_relay_script();

// The Windows web view's transport expression for shim_script(): calls posted
// through window.chrome.webview, replies taken from its messages by call id
// (ui/src/bridge/webView2Transport.js).
std::string webview2_transport();

}  // namespace corvane::bridge
