/*
 * Starts the running executable again with the caller's arguments, its own full path serving both
 * as the program and as the first argument.
 */
#include "platform/relaunch.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/windows/command_line.h"
#include "platform/windows/create_process.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<void> start_new_copy(const std::vector<std::string>& args) {
  // The running executable itself, whatever path it was started by.
  std::wstring program(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  // A path that does not fit is cut off and fills the buffer, so that length counts as failure
  // too.
  if (length == 0 || length >= program.size()) return fail(last_os_error_text());
  program.resize(length);
  std::vector<std::wstring> all{program};
  // args[0] is skipped because the program's path already stands there.
  for (std::size_t i = 1; i < args.size(); ++i) all.push_back(win::widen(args[i]));
  TRY(win::create_process(program, win::join_arguments(all)));
  return {};
}

}  // namespace corvane::platform
