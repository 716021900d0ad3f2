#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include "platform/os_error.h"

namespace corvane::platform {

Result<std::uint64_t> free_disk_space(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return fail(last_os_error_text());
  // f_bavail leaves out the blocks only the superuser may take.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace corvane::platform
