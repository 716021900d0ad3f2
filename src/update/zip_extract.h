#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.h"

namespace corvane::update {

// Unpacks a ZIP archive held in memory into `folder` (which must exist).
// Nothing may land outside the folder: entries whose path is absolute, has a
// drive letter or a `..` component, and link or device entries are refused,
// and the whole unpacking fails with a message naming the entry.
Result<void> extract_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

}  // namespace corvane::update
