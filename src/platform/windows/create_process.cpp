#include "platform/windows/create_process.h"

#include "platform/os_error.h"

namespace corvane::platform::win {

Result<UniqueHandle> create_process(const std::wstring& program, std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the copy taken.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info))
    return fail(last_os_error_text());
  const UniqueHandle thread(info.hThread);
  return UniqueHandle(info.hProcess);
}

}  // namespace corvane::platform::win
