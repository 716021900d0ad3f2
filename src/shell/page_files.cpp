#include "shell/page_files.h"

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
// whose page has none of its own. Its button starts the page afresh.
std::string failure_page() {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvane</title>"
         "<style>body{background:#161618;color:#f4f4f6;font:16px system-ui,sans-serif;display:grid;"
         "place-items:center;height:100vh;margin:0}button{font:inherit;padding:8px 16px}</style></head>"
         "<body><main><h1>" +
         std::string(kFailureHeading) + "</h1><button type=\"button\" onclick=\"location.replace('/')\">" +
         std::string(kFailureReloadLabel) + "</button></main></body></html>";
}

}  // namespace

PageResponse answer_page_request(const app::assets::Table& table, std::string_view uri) {
  if (!is_own_origin(uri)) return {404, std::string(kPlainText), "asset not found: " + std::string(uri)};
  const std::string_view path = path_of(uri);
  if (path == kFailurePagePath && !table.find(kFailurePagePath.substr(1)))
    return {200, "text/html; charset=utf-8", failure_page()};
  auto response = app::assets::serve(table, path);
  if (!response) return {404, std::string(kPlainText), std::move(response).error()};
  return {200, std::move(response->content_type), std::move(response->body)};
}

}  // namespace corvane::shell
