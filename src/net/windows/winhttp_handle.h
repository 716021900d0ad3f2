#pragma once
#include <windows.h>
// windows.h must come first.
#include <winhttp.h>

#include <memory>
#include <string>

namespace corvane::net::win {

struct InternetCloser {
  void operator()(HINTERNET h) const noexcept { WinHttpCloseHandle(h); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

// "<what>: <WinHTTP's message> (os error <code>)" for the thread's last error.
std::string winhttp_error(const std::string& what);

}  // namespace corvane::net::win
