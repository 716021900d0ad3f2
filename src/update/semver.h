#pragma once
// Semantic versions (SemVer 2.0.0): parsing, canonical text and precedence.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvane::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty for a release
  std::vector<std::string> build;  // build identifiers

  std::string to_string() const;
};

// Strict SemVer: three numbers without leading zeros, optional `-pre` and
// `+build` parts of dot-separated [0-9A-Za-z-] identifiers; numeric
// pre-release identifiers have no leading zeros.
Result<Version> parse_version(std::string_view text);

// Precedence order: numbers, then a release above its pre-releases, then the
// pre-release identifiers one by one; build metadata breaks remaining ties so
// that the order is total.
std::strong_ordering compare(const Version& a, const Version& b);

inline bool operator<(const Version& a, const Version& b) { return compare(a, b) < 0; }
inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }

}  // namespace corvane::update
