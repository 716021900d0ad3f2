#pragma once
// The space left on a file system, for checking before a large file is
// written. Linux: statvfs; Windows: GetDiskFreeSpaceExW.
#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace corvane::platform {

// Bytes the calling user may still write on the file system that holds
// `folder` (space kept for the administrator and quotas already subtracted).
Result<std::uint64_t> free_disk_space(const std::filesystem::path& folder);

}  // namespace corvane::platform
