#include <windows.h>
// windows.h must come first.
#include <shellapi.h>

#include "platform/opener.h"
#include "platform/os_error.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target) {
  const std::wstring wide = win::widen(target);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports failure as a value of 32 or less; the thread's last
  // error then carries the reason.
  if (result <= 32) return fail(last_os_error_text());
  return {};
}

}  // namespace corvane::platform
