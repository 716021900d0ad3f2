/*
 * Picks the proxy for one request from environment variables, read afresh on each call. The
 * scheme's own variable wins over the general one, and the exclusion list is consulted only once a
 * proxy has been found. An unset variable and an empty one count the same throughout.
 */
#include "net/windows/proxy.h"

#include <windows.h>

#include <cwctype>

#include "net/windows/url.h"

namespace corvane::net::win {
namespace {

std::wstring env(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  // The size from the first call includes the final NUL, the length from the second does not:
  // "abc" gives 4, then 3. A value that grew in between gives a length of at least 4 and reads as
  // unset.
  value.resize(length < needed ? length : 0);
  return value;
}

std::wstring first_env(std::initializer_list<const wchar_t*> names) {
  for (const auto* name : names)
    if (auto value = env(name); !value.empty()) return value;
  return {};
}

std::wstring lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// NO_PROXY: comma-separated host names or domain suffixes; "*" means all.
bool bypassed(const std::wstring& host) {
  const std::wstring list = lower(first_env({L"NO_PROXY", L"no_proxy"}));
  const std::wstring h = lower(host);
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(L',', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring item = list.substr(start, end - start);
    while (!item.empty() && item.front() == L' ') item.erase(0, 1);
    while (!item.empty() && item.back() == L' ') item.pop_back();
    if (!item.empty() && item.front() == L'.') item.erase(0, 1);
    if (item == L"*") return true;
    // The added dot keeps matches on label borders: "corp.net" covers "corp.net" and "a.corp.net",
    // but not "xcorp.net".
    if (!item.empty() && (h == item || (h.size() > item.size() && h.ends_with(L"." + item)))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::wstring> proxy_for(const Url& url) {
  std::wstring proxy =
      url.https ? first_env({L"HTTPS_PROXY", L"https_proxy"}) : first_env({L"HTTP_PROXY", L"http_proxy"});
  if (proxy.empty()) proxy = first_env({L"ALL_PROXY", L"all_proxy"});
  if (proxy.empty() || bypassed(url.host)) return std::nullopt;
  // WinHTTP wants "host:port"; a scheme prefix and a trailing slash are dropped.
  if (const auto scheme = proxy.find(L"://"); scheme != std::wstring::npos) proxy.erase(0, scheme + 3);
  // The last "@" ends the credentials, so "user:p@ss@host:80" becomes "host:80".
  if (const auto at = proxy.rfind(L'@'); at != std::wstring::npos) proxy.erase(0, at + 1);
  while (!proxy.empty() && proxy.back() == L'/') proxy.pop_back();
  if (proxy.empty()) return std::nullopt;
  return proxy;
}

}  // namespace corvane::net::win
