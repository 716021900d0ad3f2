#pragma once
// The standard proxy environment variables (HTTPS_PROXY, HTTP_PROXY,
// ALL_PROXY, NO_PROXY, in either letter case) in the form WinHTTP takes.
#include <optional>
#include <string>

namespace corvane::net::win {

struct Url;

// "host:port" of the proxy for `url`, or nothing for a direct connection.
std::optional<std::wstring> proxy_for(const Url& url);

}  // namespace corvane::net::win
