#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/windows/command_line.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace corvane::platform {
namespace {

// Starts a process; on success the caller may keep the process handle, the
// thread handle is always closed. CreateProcessW may write into the command
// line, hence the copy.
Result<win::UniqueHandle> create_process(const std::wstring& program, std::wstring command_line, DWORD flags,
                                         STARTUPINFOW& startup, bool inherit_handles) {
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, inherit_handles,
                      flags | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info))
    return fail(last_os_error_text());
  CloseHandle(info.hThread);
  return win::UniqueHandle(info.hProcess);
}

bool has_exe_extension(const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring::npos || name.size() - dot != 4) return false;
  const std::wstring_view ext(name.c_str() + dot + 1, 3);
  auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
  return lower(ext[0]) == L'e' && lower(ext[1]) == L'x' && lower(ext[2]) == L'e';
}

// Runs `taskkill /F /IM <image>` without a window and waits for it. Its output
// goes to the null device; whether it ran or found anything does not matter.
void run_taskkill(const std::wstring& image) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  win::UniqueHandle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inheritable, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  const bool redirect = null_device.get() != INVALID_HANDLE_VALUE;
  if (redirect) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device.get();
  }
  const std::wstring program = win::system_program(L"taskkill.exe");
  auto process = create_process(program, win::join_arguments({L"taskkill", L"/F", L"/IM", image}),
                                CREATE_NO_WINDOW, startup, redirect);
  if (process) WaitForSingleObject(process->get(), INFINITE);
}

}  // namespace

Result<void> start_detached(const std::filesystem::path& path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring line;
  win::append_argument(line, path.native());
  auto process = create_process(path.native(), line, 0, startup, false);
  if (!process) return fail(process.error());
  return {};
}

void end_app_processes(const std::filesystem::path& app_folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(app_folder, ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::wstring name = it->path().filename().native();
    if (!has_exe_extension(name) || !win::narrow_exact(name)) continue;
    run_taskkill(name);
  }
}

Result<void> start_shell_command(const std::string& command) {
  // The whole command goes inside one more pair of quotes: cmd drops the
  // outermost pair, so a registered command with quoted paths of its own, or
  // an unquoted path with spaces, reaches the interpreter exactly as stored.
  std::wstring line = L"cmd.exe /C \"";
  line += win::widen(command);
  line += L'"';
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  auto process = create_process(win::system_program(L"cmd.exe"), line, 0, startup, false);
  if (!process) return fail(process.error());
  return {};
}

}  // namespace corvane::platform
