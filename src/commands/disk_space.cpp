#include "commands/disk_space.h"

#include "platform/disk_space.h"

namespace corvane::commands {

std::string byte_count_text(std::uint64_t bytes, Rounding rounding) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  std::uint64_t scale = 1024;
  while (unit < 5 && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  // Tenths of the unit, in integers: a double would round on its own. The
  // remainder is below the scale (at most 2^60), so ten times it still fits.
  const std::uint64_t remainder = bytes % scale;
  std::uint64_t tenths = bytes / scale * 10 + remainder * 10 / scale;
  if (rounding == Rounding::Up && remainder * 10 % scale != 0) ++tenths;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

Result<void> check_room(std::uint64_t needed, std::uint64_t free) {
  if (needed <= free) return {};
  return fail("Not enough disk space: " + byte_count_text(needed, Rounding::Up) + " needed, " +
              byte_count_text(free, Rounding::Down) + " free");
}

Result<void> ensure_disk_space(const std::filesystem::path& folder, std::uint64_t needed) {
  const auto free = platform::free_disk_space(folder);
  if (!free) return {};
  return check_room(needed, *free);
}

}  // namespace corvane::commands
