#include "core/utf8.h"

#include <gtest/gtest.h>

#include "core/json.h"

namespace corvane {
namespace {

constexpr std::string_view R = "\xef\xbf\xbd";  // U+FFFD

std::string with(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// The one replacement rule, seen through every way the launcher makes text
// valid: the lossy decoder, the code-point decoder and JSON text.
TEST(Utf8, EachMaximalInvalidSubpartBecomesOneReplacement) {
  const std::pair<std::string, std::string> cases[] = {
      {"ok", "ok"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"a\xff"
       "b",
       with({"a", R, "b"})},
      {"\xc3", std::string(R)},  // cut short at the end
      {"\xf0\x9f\x98"
       "b",
       with({R, "b"})},  // a cut-off four-byte form is one subpart
      {"\xe2\x82", std::string(R)},
      {"\xc0\xaf", with({R, R})},                // overlong "/"
      {"\xed\xa0\x80", with({R, R, R})},         // a surrogate
      {"\xf4\x90\x80\x80", with({R, R, R, R})},  // above U+10FFFF
      {"\x80\x80", with({R, R})},                // lone continuation bytes
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(utf8_lossy(bytes), valid) << bytes;
    EXPECT_EQ(encode_utf8(decode_utf8(bytes)), valid) << bytes;
    EXPECT_EQ(to_json_text(Json(bytes)), "\"" + valid + "\"") << bytes;
    EXPECT_EQ(is_utf8(bytes), bytes == valid) << bytes;
  }
}

TEST(Utf8, DecodesCodePoints) {
  EXPECT_EQ(decode_utf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), U"a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(encode_utf8(U"a\u00e9\u20ac\U0001F600"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace corvane
