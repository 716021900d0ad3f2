#include "shell/page_files.h"

#include "shell/content_security_policy.h"
#include "shell/page_origin.h"
#include "shell/page_recovery.h"

namespace corvane::shell {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// The request's path, from a URL on the own origin.
std::string_view path_of(std::string_view uri) {
  uri.remove_prefix(page_origin().size());
  return uri.substr(0, uri.find_first_of("?#"));
}

// The page the window shows when its content keeps failing, for a build
// whose page has none of its own. It runs no script and has no inline style,
// which the content-security policy would refuse: its look comes from the
// style sheet beside it, and its Reload is a plain link to the page.
std::string failure_page() {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvane</title>"
         "<link rel=\"stylesheet\" href=\"" +
         std::string(kFailureStylePath) + "\"></head><body><main><h1>" + std::string(kFailureHeading) +
         "</h1><a href=\"/\" autofocus>" + std::string(kFailureReloadLabel) + "</a></main></body></html>";
}

constexpr std::string_view kFailureStyle =
    "body{background:#161618;color:#f4f4f6;font:16px system-ui,sans-serif;display:grid;"
    "place-items:center;height:100vh;margin:0}main{text-align:center}"
    "a{display:inline-block;font-weight:600;color:#fff;background:#6b5bf0;border-radius:8px;"
    "padding:8px 24px;text-decoration:none}a:focus-visible{outline:2px solid #c4b9ff;outline-offset:2px}";

PageResponse answer(const app::assets::Table& table, std::string_view uri) {
  if (!is_own_origin(uri)) return {404, std::string(kPlainText), "asset not found: " + std::string(uri), {}};
  const std::string_view path = path_of(uri);
  if (path == kFailurePagePath && !table.find(kFailurePagePath.substr(1)))
    return {200, "text/html; charset=utf-8", failure_page(), {}};
  if (path == kFailureStylePath && !table.find(kFailureStylePath.substr(1)))
    return {200, "text/css; charset=utf-8", std::string(kFailureStyle), {}};
  auto response = app::assets::serve(table, path);
  if (!response) return {404, std::string(kPlainText), std::move(response).error(), {}};
  return {200, std::move(response->content_type), std::move(response->body), {}};
}

}  // namespace

PageResponse answer_page_request(const app::assets::Table& table, std::string_view uri) {
  PageResponse response = answer(table, uri);
  response.headers.emplace_back("Content-Security-Policy", content_security_policy());
  return response;
}

}  // namespace corvane::shell
