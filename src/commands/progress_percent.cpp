#include "commands/progress_percent.h"

#include <algorithm>
#include <limits>

namespace corvane::commands {

std::uint32_t progress_percent(std::uint64_t downloaded, std::uint64_t total) {
  if (total == 0) return 0;
  if (downloaded >= total) return 100;
  // Whole numbers throughout: a floating-point share puts 29 of 100 at 28.
  // `downloaded` is below `total` here, so the product fits 64 bits for any
  // size under 184 petabytes; beyond, the share of a hundredth of the size is
  // within a percent of it.
  if (total <= std::numeric_limits<std::uint64_t>::max() / 100)
    return static_cast<std::uint32_t>(downloaded * 100 / total);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(99, downloaded / (total / 100)));
}

}  // namespace corvane::commands
