// The shared part of the folder functions: std::filesystem does the work on
// both platforms, os_error_text words its failures.
#include "platform/folders.h"

#include <system_error>

#include "platform/os_error.h"

namespace corvane::platform {

Result<void> create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

}  // namespace corvane::platform
