/*
 * Covers the version named in a signature's trusted comment: first reading it, then holding it
 * against the offered and running versions. Reading has three outcomes, a version, no version, or
 * an error, and the second step accepts a comment that names none.
 */
#include "update/signed_version.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

Version v(std::string_view text) { return parse_version(text).value(); }

TEST(SignedVersion, ReadFromTheTrustedComment) {
  // Spaces and tabs both separate words, and a leading v is dropped from the version. An empty
  // optional is a success that found no version, unlike the fail() rows. Naming a version twice is
  // an error even when both are equal.
  const std::pair<std::string_view, Result<std::optional<std::string>>> cases[] = {
      {"file:Corvane-1.2.3-setup.exe\tversion:1.2.3", std::optional<std::string>("1.2.3")},
      {"timestamp:1700000000\tfile:x version:v1.2.3-beta.1", std::optional<std::string>("1.2.3-beta.1")},
      {"corvane 0.5.0 Corvane-0.5.0-setup.exe", std::optional<std::string>("0.5.0")},  // the earlier form
      {"timestamp:0\tfile:update", std::optional<std::string>()},
      {"", std::optional<std::string>()},
      {"corvane 0.5.0", std::optional<std::string>()},
      {"file:update-version:1.0.0", std::optional<std::string>()},  // a word must begin with "version:"
      {"version:1.2", fail("The signature names the version `1.2`, which is not a version")},
      {"version:", fail("The signature names the version ``, which is not a version")},
      {"version:1.0.0 version:1.0.0", fail("The signature names more than one version")},
  };
  for (const auto& [comment, expected] : cases) {
    const auto got = signed_version(comment);
    // Both sides must agree on success or failure before either the error or the value is read
    // from them.
    ASSERT_EQ(got.has_value(), expected.has_value()) << comment;
    if (!got) {
      EXPECT_EQ(got.error(), expected.error()) << comment;
    } else {
      EXPECT_EQ(*got ? std::optional<std::string>((*got)->to_string()) : std::nullopt, *expected) << comment;
    }
  }
}

// The row with signed 0.3.0, offered 0.5.0 and running 0.4.0 breaks both rules, and its message
// shows that the mismatch is reported first. Build metadata counts in the match, so 0.5.0+other is
// not 0.5.0. Equal to the running version is not newer.
TEST(SignedVersion, MustBeTheOfferedVersionAndNewerThanTheRunningOne) {
  const struct {
    std::string_view comment;
    std::string_view offered;
    std::string_view running;
    Result<void> expected;
  } cases[] = {
      {"version:0.5.0", "0.5.0", "0.4.0", {}},
      {"timestamp:0\tfile:update", "0.5.0", "0.4.0", {}},  // names no version: taken as before
      {"version:0.3.0", "0.5.0", "0.4.0",
       fail("The signature is for version 0.3.0, but the update offers version 0.5.0")},
      {"version:0.5.0+other", "0.5.0", "0.4.0",
       fail("The signature is for version 0.5.0+other, but the update offers version 0.5.0")},
      {"version:0.4.0", "0.4.0", "0.4.0",
       fail("The signed version 0.4.0 is not newer than the running version 0.4.0")},
      {"version:0.3.0", "0.3.0", "0.4.0",
       fail("The signed version 0.3.0 is not newer than the running version 0.4.0")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_signed_version(c.comment, v(c.offered), v(c.running)), c.expected) << c.comment;
}

}  // namespace
}  // namespace corvane::update
