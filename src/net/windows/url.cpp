/*
 * Splits an absolute http or https URL into the pieces a request needs, and completes a redirect
 * target against its base by text operations alone. resolve_location can return a location with
 * another scheme, so its result has to go through parse_url, which rejects it.
 */
#include "net/windows/url.h"

#include <windows.h>
// windows.h must come first.
#include <winhttp.h>

#include "platform/windows/wide.h"

namespace corvane::net::win {
namespace {

// Only `text` is folded to lower case, and only its ASCII letters, so `prefix` must be given in
// lower case.
bool starts_with_ci(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Result<Url> parse_url(const std::string& text) {
  if (!starts_with_ci(text, "http://") && !starts_with_ci(text, "https://"))
    return fail("invalid URL, only http and https addresses can be fetched: " + text);
  const std::wstring wide = platform::win::widen(text);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 with a null pointer asks for a pointer into `wide` instead of a copy, so `wide`
  // must live until the parts are assigned below.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.dwHostNameLength == 0)
    return fail("invalid URL: " + text);
  Url url;
  url.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  url.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  url.port = parts.nPort;
  url.path_and_query.assign(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) url.path_and_query.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // A fragment is never sent.
  if (const auto hash = url.path_and_query.find(L'#'); hash != std::wstring::npos)
    url.path_and_query.resize(hash);
  if (url.path_and_query.empty() || url.path_and_query[0] != L'/') url.path_and_query.insert(0, L"/");
  return url;
}

std::string resolve_location(const std::string& base, const std::string& location) {
  const auto scheme_end = location.find(':');
  const auto first_delim = location.find_first_of("/?#");
  // A colon counts as a scheme's end only before the first delimiter: "a?u=b:c" is relative.
  if (scheme_end != std::string::npos && (first_delim == std::string::npos || scheme_end < first_delim))
    return location;  // absolute, of whatever scheme: parse_url decides
  const auto base_scheme_end = base.find("://");
  if (base_scheme_end == std::string::npos) return location;
  if (location.rfind("//", 0) == 0) return base.substr(0, base_scheme_end + 1) + location;
  const auto path_start = base.find('/', base_scheme_end + 3);
  const std::string origin = path_start == std::string::npos ? base : base.substr(0, path_start);
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  // The query goes first, so that a slash inside it is not taken for the last folder below.
  path = path.substr(0, path.find_first_of("?#"));
  if (location.empty()) return origin + path;
  if (location[0] == '?') return origin + path + location;
  // Base path "/a/b" with location "c" keeps "/a/" and gives "/a/c".
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

}  // namespace corvane::net::win
