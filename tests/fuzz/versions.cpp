// SemVer and RFC 3339 as the manifest carries them. The input is two texts
// split at the first newline, so precedence can be checked on pairs.
#include <compare>
#include <string>

#include "check.h"
#include "update/rfc3339.h"
#include "update/semver.h"

namespace up = corvane::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const auto newline = input.find('\n');
  const std::string_view first = input.substr(0, newline);
  const std::string_view second =
      newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

  // An accepted version is written back exactly as given (strict SemVer has
  // one spelling), and precedence is a total order consistent with equality.
  const auto a = up::parse_version(first);
  if (a) FUZZ_CHECK(a->to_string() == first);
  const auto b = up::parse_version(second);
  if (a && b) {
    const auto ab = up::compare(*a, *b);
    const auto ba = up::compare(*b, *a);
    FUZZ_CHECK(ab == 0 ? ba == 0 : (ab < 0) == (ba > 0));
    FUZZ_CHECK((ab == 0) == (a->to_string() == b->to_string()));
    FUZZ_CHECK(up::compare(*a, *a) == 0);
  }

  // A canonical date-time is a fixed point, and every form of one instant
  // that differs only in spelling maps to the same text.
  for (const auto text : {first, second}) {
    const auto canonical = up::canonical_rfc3339(text);
    if (!canonical) continue;
    FUZZ_CHECK(up::canonical_rfc3339(*canonical) == *canonical);
    std::string lower(text);
    for (auto& c : lower) {
      if (c == 'T' || c == 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    FUZZ_CHECK(up::canonical_rfc3339(lower) == *canonical);
  }
  return 0;
}
