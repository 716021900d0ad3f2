#include "platform/windows/shell_open.h"

#include <windows.h>
// windows.h must come first.
#include <objbase.h>
#include <shellapi.h>

#include "platform/os_error.h"
#include "platform/windows/wide.h"

namespace corvane::platform::win {

Result<void> shell_execute(const std::wstring& target, const std::wstring& parameters) {
  // The shell may hand the work to COM objects of its own, so the calling
  // thread needs COM; a thread that already has it keeps its own set-up.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // Without NOASYNC the shell may still be starting the program on a thread
  // of its own when this returns, and a process that exits then (an update
  // installer's launcher) takes the start with it. A failure comes back as
  // the error text, not as a message box of the shell's (as ShellExecuteW).
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&info);
  const DWORD error = started ? 0 : GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return fail(os_error_text(static_cast<int>(error)));
  return {};
}

Result<void> shell_open(const std::filesystem::path& program, const std::string& parameters) {
  return shell_execute(program.wstring(), widen(parameters));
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
