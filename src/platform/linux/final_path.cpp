/*
 * Resolves links through std::filesystem::canonical, which needs the whole path to exist, and
 * turns its error code into text.
 */
#include "platform/final_path.h"

#include <system_error>

#include "platform/os_error.h"

namespace corvane::platform {

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return resolved;
}

}  // namespace corvane::platform
