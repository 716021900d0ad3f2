#include "platform/staged_file.h"

#include <windows.h>

#include "platform/os_error.h"

namespace corvane::platform {

// Fails (and leaves both files) when the target is open without delete
// sharing, for example a program of that name that is running.
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(last_os_error_text());
  }
  return {};
}

}  // namespace corvane::platform
