#pragma once
// The content-security policy sent with every response of the own origin, on
// both platforms: the page's own script and styles only, connections only to
// itself and the service, nothing framed or framing, no objects, no forms and
// no base URL to redirect relative addresses. The host's scripts are injected
// by the web view and are not subject to it.
#include <string>

namespace corvane::shell {

[[nodiscard]] std::string content_security_policy();

}  // namespace corvane::shell
