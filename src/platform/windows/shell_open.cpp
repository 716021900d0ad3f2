#include "platform/windows/shell_open.h"

#include <windows.h>
// windows.h must come first.
#include <shellapi.h>

#include "platform/os_error.h"
#include "platform/windows/wide.h"

namespace corvane::platform::win {

Result<void> shell_open(const std::filesystem::path& program, const std::string& parameters) {
  const std::wstring wide_parameters = widen(parameters);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(),
                    wide_parameters.empty() ? nullptr : wide_parameters.c_str(), nullptr, SW_SHOWNORMAL));
  if (result <= 32) return fail(last_os_error_text());
  return {};
}

std::filesystem::path msiexec_path() {
  const DWORD needed = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (needed > 0) {
    std::wstring root(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"SYSTEMROOT", root.data(), needed);
    if (length > 0 && length < needed) {
      root.resize(length);
      if (narrow_exact(root)) return std::filesystem::path(root) / L"System32" / L"msiexec.exe";
    }
  }
  return L"msiexec.exe";
}

}  // namespace corvane::platform::win
