#include "commands/unicode_text.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

TEST(UnicodeText, LowerCasingBeyondAscii) {
  const std::pair<std::string, std::string> cases[] = {
      {"Notes 2.4.1", "notes 2.4.1"},
      {"\xc3\x89\xc3\x80\xc3\x9e", "\xc3\xa9\xc3\xa0\xc3\xbe"},          // Latin-1: ÉÀÞ
      {"\xc5\x81\xc5\xb9", "\xc5\x82\xc5\xba"},                          // Latin Extended-A: ŁŹ
      {"\xce\x94\xce\xa3", "\xce\xb4\xcf\x83"},                          // Greek: ΔΣ
      {"\xd0\x96\xd0\x81", "\xd0\xb6\xd1\x91"},                          // Cyrillic: ЖЁ
      {"\xc4\xb0", "i\xcc\x87"},                                         // İ becomes two characters
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // no case: unchanged
  };
  for (const auto& [text, lowered] : cases) EXPECT_EQ(lower_unicode(text), lowered) << text;
}

TEST(UnicodeText, BlankMeansOnlyUnicodeWhiteSpace) {
  for (const char* blank : {"", " ", "\t\n\r", "\xc2\xa0", "\xe3\x80\x80", "\xe2\x80\x8a"}) {
    EXPECT_TRUE(is_unicode_blank(blank)) << blank;
  }
  for (const char* text : {"a", " a ", "\xe2\x80\x8b" /* zero-width space is not white space */}) {
    EXPECT_FALSE(is_unicode_blank(text)) << text;
  }
}

}  // namespace
}  // namespace corvane::commands
