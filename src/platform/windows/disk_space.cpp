#include "platform/disk_space.h"

#include <windows.h>

#include "platform/os_error.h"

namespace corvane::platform {

Result<std::uint64_t> free_disk_space(const std::filesystem::path& folder) {
  // The first figure is what the calling user may use, quotas included.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return fail(last_os_error_text());
  return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace corvane::platform
