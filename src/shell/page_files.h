#pragma once
// Serving the page, the same on every platform: each platform's web view
// hands a request's URL here and sends back what comes out, status, type and
// body as they are.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/assets.h"

namespace corvane::shell {

struct PageResponse {
  int status;  // 200 or 404
  std::string content_type;
  std::string body;
  // Further response headers, name and value, sent as they are: the
  // content-security policy (shell/content_security_policy.h) on every answer.
  std::vector<std::pair<std::string, std::string>> headers;

  std::string_view reason() const { return status == 200 ? "OK" : "Not Found"; }
};

// The answer to a request for `uri`: the asset from `table` (index.html for
// unknown paths, see app::assets::resolve), query and fragment ignored. 404 with a
// plain text body, "asset not found: <uri>" for a URL off the own origin, and
// the lookup's error text when even index.html is missing. The window's
// failure page and its style sheet are built in when the table has none. Every
// answer, a 404 among them, carries the content-security policy.
[[nodiscard]] PageResponse answer_page_request(const app::assets::Table& table, std::string_view uri);

}  // namespace corvane::shell
