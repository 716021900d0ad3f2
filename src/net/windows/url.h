#pragma once
// The parts of an http or https URL that WinHTTP needs, and the resolution of
// a redirect's Location against the URL that answered with it.
#include <cstdint>
#include <string>

#include "core/result.h"

namespace corvane::net::win {

struct Url {
  bool https = false;
  std::wstring host;
  std::uint16_t port = 0;
  std::wstring path_and_query;  // never empty: at least "/"
};

// Only absolute http and https URLs parse.
Result<Url> parse_url(const std::string& text);

// The absolute form of `location` as seen from `base`: absolute URLs are kept,
// "//host/…", "/path" and relative paths are completed from `base`.
std::string resolve_location(const std::string& base, const std::string& location);

}  // namespace corvane::net::win
