/*
 * Assigns n keys to exactly n slots without collisions, in two levels. Hashing with seed 0 groups
 * the keys into n buckets, then each non-empty bucket searches for a seed that sends its keys to
 * free, distinct slots. Seeds are indexed by bucket, slots by key.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>

#include "app/asset_hash.h"

namespace embed {

std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  const std::size_t n = keys.size();
  PerfectHash result{std::vector<std::uint32_t>(n, 0), std::vector<std::size_t>(n, 0)};
  if (n == 0) return result;

  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < n; ++i) {
    buckets[corvane::app::assets::asset_hash(0, keys[i]) % static_cast<std::uint32_t>(n)].push_back(i);
  }
  // Place the fullest buckets first, while most slots are still free.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  std::vector<bool> taken(n, false);
  for (std::size_t b : order) {
    // Sizes descend, so the remaining buckets are empty too and keep seed 0.
    if (buckets[b].empty()) break;
    bool placed = false;
    // Equal keys collide under every seed, so a duplicate exhausts this search and yields nullopt.
    for (std::uint32_t seed = 1; seed < 10'000'000 && !placed; ++seed) {
      std::vector<std::size_t> slots;
      for (std::size_t k : buckets[b]) {
        const std::size_t slot =
            corvane::app::assets::asset_hash(seed, keys[k]) % static_cast<std::uint32_t>(n);
        // Stopping early leaves slots short, say 1 of 3, which rejects the seed before taken
        // changes.
        if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
        slots.push_back(slot);
      }
      if (slots.size() != buckets[b].size()) continue;
      result.seeds[b] = seed;
      for (std::size_t j = 0; j < slots.size(); ++j) {
        taken[slots[j]] = true;
        result.slots[buckets[b][j]] = slots[j];
      }
      placed = true;
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace embed
