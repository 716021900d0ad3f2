#pragma once
#include <windows.h>
// windows.h must come first.
#include <winhttp.h>

#include <memory>

namespace corvane::net::win {

struct InternetCloser {
  void operator()(HINTERNET h) const noexcept { WinHttpCloseHandle(h); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

}  // namespace corvane::net::win
