#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace embed {

// Slot order and bucket seeds for `keys` such that
// corvane::app::assets::asset_slot(seeds, keys.size(), keys[i]) == slots[i] and
// no two keys share a slot. Nothing when no seeds were found (which for
// distinct keys does not happen in practice).
struct PerfectHash {
  std::vector<std::uint32_t> seeds;
  std::vector<std::size_t> slots;
};
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace embed
