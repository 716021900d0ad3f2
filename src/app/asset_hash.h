#pragma once
// The hash behind the embedded asset table. The build-time generator
// (tools/embed_assets) includes this same header, so the table it lays out and
// the run-time lookup can never disagree. Plain C++17, no project includes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::app::assets {

// FNV-1a over the bytes, started from `seed`, with a final avalanche step so
// that nearby seeds give unrelated slots.
constexpr std::uint32_t asset_hash(std::uint32_t seed, std::string_view key) {
  std::uint32_t h = 0x811C9DC5u ^ (seed * 0x9E3779B9u);
  for (char c : key) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x01000193u;
  }
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Two-level perfect hash: the key picks a bucket with seed 0; the bucket's
// seed then picks the slot. The generator chose the seeds so that no two
// keys share a slot.
constexpr std::size_t asset_slot(const std::uint32_t* seeds, std::size_t count, std::string_view key) {
  const std::uint32_t bucket = asset_hash(0, key) % static_cast<std::uint32_t>(count);
  return asset_hash(seeds[bucket], key) % static_cast<std::uint32_t>(count);
}

}  // namespace corvane::app::assets
