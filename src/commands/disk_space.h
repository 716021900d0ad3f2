#pragma once
// The check before a download writes: is there room for what is still to come?
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::commands {

enum class Rounding { Down, Up };

// "512 bytes", "1.0 KiB", "63.9 MiB", "1.5 GiB": binary units with one
// decimal, rounded as asked.
std::string byte_count_text(std::uint64_t bytes, Rounding rounding = Rounding::Down);

// Fails with "Not enough disk space: <needed> needed, <free> free" when
// `needed` exceeds `free`. The need is rounded up and the free space down,
// so a shortage never reads as two equal figures.
Result<void> check_room(std::uint64_t needed, std::uint64_t free);

// check_room() against the free space of the file system holding `folder`.
// A file system that cannot tell its free space is not a reason to refuse:
// the write itself then reports a full disk.
Result<void> ensure_disk_space(const std::filesystem::path& folder, std::uint64_t needed);

}  // namespace corvane::commands
