#include <windows.h>
// After windows.h:
#include <tlhelp32.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/windows/command_line.h"
#include "platform/windows/create_process.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace corvane::platform {
namespace {

// Lower-cased for comparison: the file system does not tell letter cases apart.
std::wstring lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The full path of a process's program file; empty when it cannot be read
// (another user's process, or one that has just ended).
std::wstring image_path(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

}  // namespace

Result<void> start_detached(const std::filesystem::path& path) {
  std::wstring line;
  win::append_argument(line, path.native());
  TRY(win::create_process(path.native(), std::move(line)));
  return {};
}

// Only processes whose program file lies inside the app folder are ended,
// so a program of the same name elsewhere (another "Setup.exe") survives.
void end_app_processes(const std::filesystem::path& app_folder) {
  std::error_code ec;
  const auto folder = std::filesystem::weakly_canonical(app_folder, ec);
  if (ec) return;
  std::wstring prefix = lower(folder.native());
  if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';

  win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const DWORD self = GetCurrentProcessId();
  std::vector<win::UniqueHandle> ended;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
    win::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE,
                                          FALSE, entry.th32ProcessID));
    if (!process.get()) continue;
    const std::wstring image = lower(image_path(process.get()));
    if (image.empty() || !image.starts_with(prefix)) continue;
    if (TerminateProcess(process.get(), 1)) ended.push_back(std::move(process));
  }
  // The folder can only be removed once the programs have let go of their files.
  for (const auto& process : ended) WaitForSingleObject(process.get(), 5000);
}

Result<void> start_shell_command(const std::string& command) {
  // The whole command goes inside one more pair of quotes: cmd drops the
  // outermost pair, so a registered command with quoted paths of its own, or
  // an unquoted path with spaces, reaches the interpreter exactly as stored.
  std::wstring line = L"cmd.exe /C \"";
  line += win::widen(command);
  line += L'"';
  TRY(win::create_process(win::system_program(L"cmd.exe"), std::move(line)));
  return {};
}

}  // namespace corvane::platform
