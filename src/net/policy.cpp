#include "net/policy.h"

#include <algorithm>
#include <cctype>

namespace corvane::net {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The scheme of an absolute URL, lower case; empty when there is none.
std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return lower(scheme);
}

}  // namespace

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<void> check_redirect(int followed, std::string_view from_url, std::string_view to_url,
                            bool refuse_https_to_http) {
  if (followed >= kMaxRedirects)
    return fail("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
  const std::string to = scheme_of(to_url);
  if (to.empty()) return fail("The redirect location could not be resolved");
  if (to != "http" && to != "https") return fail("Protocol \"" + to + "\" not supported");
  if (refuse_https_to_http && scheme_of(from_url) == "https" && to != "https")
    return fail(std::string(kHttpsToHttp));
  return {};
}

Result<void> check_headers(const std::vector<Header>& headers) {
  for (const auto& header : headers) {
    if ((header.name + header.value).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return fail("Invalid value for the " + header.name + " header");
  }
  return {};
}

std::vector<Header> headers_for(const std::vector<Header>& headers, const std::optional<Origin>& first,
                                const std::optional<Origin>& here) {
  const bool same_origin = first && here && *first == *here;
  std::vector<Header> out;
  for (const auto& header : headers) {
    if (!same_origin && lower(header.name) == "authorization") continue;
    out.push_back(header);
  }
  return out;
}

bool is_success(int status) { return status >= 200 && status <= 299; }

std::string download_failed_text(int status) { return "Download failed (HTTP " + status_text(status) + ")"; }

std::string update_download_failed_text(int status) {
  return "Download request failed with status: " + status_text(status);
}

}  // namespace corvane::net
