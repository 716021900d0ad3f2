#include "bridge/scripts.h"

#include "bridge/page_scripts.h"

namespace corvane::bridge {

// Each file declares one function; the script calls it inside a scope of its
// own, so that nothing but window.__CORVANE__ is left behind in the page.
std::string shim_script(std::string_view transport) {
  return "(() => {\n" + std::string(page_scripts::kShim) + "\ninstallCorvaneBridge(" +
         std::string(transport) + ");\n})();\n";
}

std::string link_click_script() {
  return "(() => {\n" + std::string(page_scripts::kLinkClick) + "\ninstallLinkClicks();\n})();\n";
}

std::string page_relay_transport() {
  return "(() => {\n" + std::string(page_scripts::kWorldRelay) + "\nreturn pageRelayTransport();\n})()";
}

std::string webview2_transport() {
  return "(() => {\n" + std::string(page_scripts::kWebView2Transport) + "\nreturn webView2Transport();\n})()";
}

std::string host_relay_script() {
  return "(() => {\n" + std::string(page_scripts::kWorldRelay) + "\ninstallHostRelay();\n})();\n";
}

}  // namespace corvane::bridge
