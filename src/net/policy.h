#pragma once
// The rules every transfer follows, whichever client carries it (libcurl on
// Linux, WinHTTP on Windows), and what counts as a successful answer for the
// callers: which redirects are followed, where the credentials may go, which
// header values are refused, and the texts of those failures. No platform
// code: each client turns its own parsed address into an Origin.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "net/http_client.h"

namespace corvane::net {

// A chain of redirects ends with an error after this many.
inline constexpr int kMaxRedirects = 10;

// Scheme, host and port of an address, lower case, the scheme's default port
// filled in: the parts that decide whether a credential may travel there.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

// 301, 302, 303, 307 and 308 are redirects (followed when a Location comes with them).
bool is_redirect_status(int status);

// Whether the redirect from `from_url` to `to_url` (absolute, resolved) is
// followed, `followed` redirects having been followed before it. Only http
// and https addresses are reached, at most kMaxRedirects times, and an https
// address never hands over to a plain one when the request refuses that.
Result<void> check_redirect(int followed, std::string_view from_url, std::string_view to_url,
                            bool refuse_https_to_http);

// A line break (or NUL) in a header would let its value add headers of its own.
Result<void> check_headers(const std::vector<Header>& headers);

// The headers that go to `here`: all of them while the address stays with
// the origin the request began at; elsewhere (or when either is unknown) no
// Authorization header.
std::vector<Header> headers_for(const std::vector<Header>& headers, const std::optional<Origin>& first,
                                const std::optional<Origin>& here);

// Whether a request to `url` may carry the session token of the service at
// `service_origin` ("<scheme>://<host>[:<port>]", the build's service base
// URL). Only when `url` has exactly that scheme, host and port, and that
// scheme is https, or http on a loopback host (127.0.0.0/8, "localhost",
// "[::1]", the demo). The address is read strictly: anything a client could
// read another way (user information, a backslash, percent signs or white
// space in the host part, control characters or spaces anywhere) carries no
// token. A request that may not carry it is still made, without it.
bool may_carry_token(std::string_view url, std::string_view service_origin);

// A 2xx answer.
bool is_success(int status);
// The errors for an answer that is not a success, as the page and the
// updater show them: "Download failed (HTTP 404 Not Found)" for an app's
// download, "Download request failed with status: 404 Not Found" for the
// launcher's own update file.
std::string download_failed_text(int status);
std::string update_download_failed_text(int status);

}  // namespace corvane::net
