/*
 * Builds and recognises URLs on the page's own origin by comparing text.
 */
#include "shell/page_origin.h"

namespace corvane::shell {

bool is_own_origin(std::string_view uri) {
  const std::string_view origin = page_origin();
  // The size test comes first, so the character after the origin is read only if there is one.
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

std::string page_url(std::string_view path) { return std::string(page_origin()) + std::string(path); }

}  // namespace corvane::shell
