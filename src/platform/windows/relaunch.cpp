#include "platform/relaunch.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<void> start_new_copy(const std::vector<std::string>& args) {
  // The running executable itself, whatever path it was started by.
  std::wstring program(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) return fail(last_os_error_text());
  program.resize(length);
  std::vector<std::wstring> all{program};
  for (std::size_t i = 1; i < args.size(); ++i) all.push_back(win::widen(args[i]));
  std::wstring line = win::join_arguments(all);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      nullptr, nullptr, &startup, &info))
    return fail(last_os_error_text());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

}  // namespace corvane::platform
