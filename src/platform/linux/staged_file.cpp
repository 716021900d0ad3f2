#include "platform/staged_file.h"

#include <cstdio>

#include "platform/os_error.h"

namespace corvane::platform {

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace corvane::platform
