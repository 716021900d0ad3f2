/*
 * Pins the padded Base64 codec from both sides: accepted text decodes to its bytes and encodes
 * back to the same text, and refused text gives one exact message.
 */
#include "crypto/base64.h"

#include <gtest/gtest.h>

namespace corvane::crypto {
namespace {

// Folds a failure into the returned text, so a refused input shows its message in the comparison.
std::string decoded_text(std::string_view input) {
  auto bytes = base64_decode(input);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "error: " + bytes.error();
}

TEST(Base64, DecodesPaddedTextAndRoundTrips) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYmFy", "foobar"}, {"+/8=", "\xfb\xff"},
  };
  for (const auto& [encoded, plain] : cases) {
    EXPECT_EQ(decoded_text(encoded), plain) << encoded;
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64_encode(bytes), encoded);
  }
}

TEST(Base64, RefusesEverythingButTheOneCanonicalSpelling) {
  // Offsets count from zero and symbols are decimal byte values: in "Zm=v" the v is 118 at offset
  // 3. "Zh==" fails because h stands for 33, binary 100001, and a single byte takes only the top
  // two bits, leaving 0001 where zeros must be.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Zg", "Invalid Base64 length 2: padded Base64 comes in groups of four characters"},
      {"Zm9vYg", "Invalid Base64 length 6: padded Base64 comes in groups of four characters"},
      {"Z===", "Invalid Base64 symbol 61 at offset 1"},
      {"Zg==Zm9v", "Invalid Base64 symbol 61 at offset 2"},  // padding before the end
      {"Zm=v", "Invalid Base64 symbol 118 at offset 3"},     // data after padding
      {"Zh==", "Invalid Base64 last symbol at offset 1"},    // stray bits under the padding
      {"Zm9=", "Invalid Base64 last symbol at offset 2"},
      {"Zm9v\n", "Invalid Base64 length 5: padded Base64 comes in groups of four characters"},
      {"Zm 9", "Invalid Base64 symbol 32 at offset 2"},
      {"-_8=", "Invalid Base64 symbol 45 at offset 0"},  // URL-safe alphabet
  };
  for (const auto& [encoded, message] : cases) {
    auto bytes = base64_decode(encoded);
    ASSERT_FALSE(bytes) << encoded;
    EXPECT_EQ(bytes.error(), message) << encoded;
  }
}

}  // namespace
}  // namespace corvane::crypto
