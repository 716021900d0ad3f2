/*
 * Runs the version and date parsers over tables of text, comparing accepted input with its
 * canonical form and requiring a failure for the rest. The version ordering is checked on parsed
 * values as well, since it decides which release counts as newer. The tests share no state and can
 * run in any order.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

#include "update/rfc3339.h"

namespace corvane::update {
namespace {

// The largest accepted number is 18446744073709551615, the top of an unsigned 64-bit integer; one
// more is refused, not wrapped. Leading zeros are fine in build metadata (001) and in identifiers
// with letters (0A), but not in a numeric pre-release identifier (01).
TEST(Semver, ParsesStrictSemverAndWritesItBackCanonically) {
  const std::pair<std::string_view, std::string_view> valid[] = {
      {"0.4.0", "0.4.0"},
      {"1.2.3-rc.1+build.001", "1.2.3-rc.1+build.001"},
      {"1.0.0-0A.is.legal", "1.0.0-0A.is.legal"},
      {"1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
  };
  for (const auto& [text, canonical] : valid) {
    auto v = parse_version(text);
    ASSERT_TRUE(v) << text << ": " << v.error();
    EXPECT_EQ(v->to_string(), canonical);
  }
  for (std::string_view text :
       {"0.5", "01.2.3", "1.02.3", "1.2.03", "1.2.3.4", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
        "1.2.3+a_b", "v1.2.3", " 1.2.3", "1.2.3 ", "", "a.b.c", "18446744073709551616.0.0", "1.2.-3"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
  EXPECT_EQ(parse_version("01.2.3").error(),
            "invalid semantic version `01.2.3`: major version has a leading zero");
}

// Only neighbours are compared; the rest of the order follows if the comparison is transitive.
// Numeric identifiers compare as numbers, so beta.2 is below beta.11. Build metadata takes part
// here, although SemVer precedence ignores it: 0.5.0 is below 0.5.0+build.1.
TEST(Semver, OrdersByPrecedence) {
  // Each is below the next (the SemVer 2.0 example chain, extended).
  const char* chain[] = {
      "0.4.0-rc.1",    "0.4.0",        "0.4.1",         "0.5.0-alpha", "0.5.0-alpha.1", "0.5.0-alpha.beta",
      "0.5.0-beta",    "0.5.0-beta.2", "0.5.0-beta.11", "0.5.0-rc.1",  "0.5.0",         "0.5.0+build.1",
      "0.5.0+build.2", "0.10.0",       "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    const auto a = *parse_version(chain[i]);
    const auto b = *parse_version(chain[i + 1]);
    EXPECT_TRUE(a < b) << chain[i] << " < " << chain[i + 1];
    EXPECT_FALSE(b < a) << chain[i + 1] << " < " << chain[i];
  }
  EXPECT_TRUE(*parse_version("1.2.3-rc.1+x") == *parse_version("1.2.3-rc.1+x"));
}

TEST(Rfc3339, AcceptsDateTimesAndWritesThemCanonically) {
  const std::pair<std::string_view, std::string_view> valid[] = {
      {"2025-01-05T12:00:00Z", "2025-01-05T12:00:00Z"},
      {"2025-01-05t12:00:00z", "2025-01-05T12:00:00Z"},
      {"2025-01-05T12:00:00+00:00", "2025-01-05T12:00:00Z"},
      {"2025-01-05T12:00:00.250-05:30", "2025-01-05T12:00:00.25-05:30"},
      {"2025-01-05T12:00:00.000Z", "2025-01-05T12:00:00Z"},
      {"2024-02-29T23:59:59.1234567891Z", "2024-02-29T23:59:59.123456789Z"},
  };
  for (const auto& [text, canonical] : valid) {
    auto date = canonical_rfc3339(text);
    ASSERT_TRUE(date) << text << ": " << date.error();
    EXPECT_EQ(*date, canonical);
  }
  for (std::string_view text :
       {"2025-01-05", "2025-01-05T12:00:00", "2025-01-05 12:00:00Z", "2025-13-05T12:00:00Z",
        "2025-02-29T12:00:00Z", "2025-01-05T24:00:00Z", "2025-01-05T12:00:00.Z", "2025-01-05T12:00:00+0100",
        "2025-01-05T12:00Z", "2025-01-05T12:00:00Z ", "25-01-05T12:00:00Z"}) {
    EXPECT_FALSE(canonical_rfc3339(text)) << text;
  }
}

}  // namespace
}  // namespace corvane::update
