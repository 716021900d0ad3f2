/*
 * Decides from the text of addresses and headers alone where a token may go, which redirects are
 * followed and which headers are sent. Two addresses are compared by reducing each to an Origin
 * and testing all three parts for equality; one that cannot be read strictly yields no Origin, and
 * the token is then withheld. No state is kept between calls, so the caller passes in the redirect
 * count and the origins of the chain.
 */
#include "net/policy.h"

#include <algorithm>
#include <cctype>

#include "net/status_text.h"
#include "net/transfer_text.h"

namespace corvane::net {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned because std::tolower is undefined for most negative values, which a
  // plain char above 0x7F may become.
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
    // A slash is not allowed, so a relative path such as "a/b:c" has no scheme, while
    // "localhost:80" yields "localhost".
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return lower(scheme);
}

// The origin of an absolute http or https URL, read strictly (see
// may_carry_token); nothing for anything else.
std::optional<Origin> strict_origin(std::string_view url) {
  const auto unsafe = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  if (url.empty() || std::ranges::any_of(url, unsafe)) return std::nullopt;
  Origin origin{scheme_of(url), {}, {}};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(origin.scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  // A backslash or an @ does not end the authority, so it stays in and fails the character checks
  // below: in "user:pw@host" the port would be "pw@host".
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets stay part of the host, which is the form is_loopback_host compares with.
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    port = after.empty() ? after : after.substr(1);
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() || !std::ranges::all_of(inside, [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        }))
      return std::nullopt;
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (host.empty() || !std::ranges::all_of(host, [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
        }))
      return std::nullopt;
  }
  // An empty port passes and gets the default below. At most five digits keeps std::stoul from
  // overflowing, and they are counted before zeros are dropped, so "000443" is refused.
  if (!std::ranges::all_of(port, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
      port.size() > 5)
    return std::nullopt;
  // Leading zeros are dropped, so ":0443" and ":443" are one port.
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  origin.host = lower(host);
  origin.port = port.empty() ? (origin.scheme == "https" ? "443" : "80") : std::string(port);
  if (std::stoul(origin.port) > 65535) return std::nullopt;
  return origin;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 in dotted-decimal form: four numbers up to 255, the first 127.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t start = 0;
  // The bound includes host.size() so that a trailing dot is seen as an empty last part:
  // "127.0.0.1." is refused, not read as four numbers.
  while (start <= host.size()) {
    const auto dot = host.find('.', start);
    const std::string_view part = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // The length and digit tests come first, so std::stoi never sees text it would throw on.
    if (part.empty() || part.size() > 3 ||
        !std::ranges::all_of(part, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
        std::stoi(std::string(part)) > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

bool may_carry_token(std::string_view url, std::string_view service_origin) {
  const auto service = strict_origin(service_origin);
  const auto target = strict_origin(url);
  if (!service || !target || *service != *target) return false;
  return target->scheme == "https" || is_loopback_host(target->host);
}

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<void> check_redirect(int followed, std::string_view from_url, std::string_view to_url,
                            bool refuse_https_to_http) {
  // `followed` counts the earlier hops: at 9 the tenth redirect passes, at 10 the eleventh is
  // refused.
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
    // The explicit length 3 is needed because the NUL would otherwise end the literal. The message
    // names the header but leaves out its value, which may be a credential.
    if ((header.name + header.value).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return fail("Invalid value for the " + header.name + " header");
  }
  return {};
}

std::vector<Header> headers_for(const std::vector<Header>& headers, const std::optional<Origin>& first,
                                const std::optional<Origin>& here) {
  // Two empty optionals would compare equal, so both are tested first. The comparison is with the
  // start of the chain, not the previous hop, so a chain that returns there gets Authorization
  // again.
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
