/*
 * Starts child programs, watches for processes or conditions, and moves whole files in and out of
 * strings for the Windows tests. Each helper stands alone and keeps no state between calls.
 * Waiting is bounded by a limit the caller passes, and failure comes back as a plain value, not as
 * an exception.
 */
#include "test_support.h"

#include <tlhelp32.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/windows/command_line.h"
#include "platform/windows/handles.h"

namespace corvane::test {

std::filesystem::path program_folder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

// Gives -1 for a time-out as well as for a failed start, so a caller cannot tell the two apart.
int run_and_wait(const std::wstring& program, const std::vector<std::wstring>& args,
                 std::chrono::seconds limit) {
  std::vector<std::wstring> all{program};
  all.insert(all.end(), args.begin(), args.end());
  // With no separate program name passed below, Windows takes the program from the first argument
  // here, so a path with spaces depends on this quoting.
  std::wstring line = platform::win::join_arguments(all);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &info))
    return -1;
  platform::win::UniqueHandle process(info.hProcess), thread(info.hThread);
  if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0) {
    // The child ends with code 99, but the caller gets -1.
    TerminateProcess(info.hProcess, 99);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  return static_cast<int>(code);
}

bool process_running(const std::wstring& image) {
  platform::win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (bool more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry))
    if (_wcsicmp(entry.szExeFile, image.c_str()) == 0) return true;
  return false;
}

bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check after the deadline, so a zero limit still tests the condition once.
  return ready();
}

// A missing file and an empty one both give an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace corvane::test
