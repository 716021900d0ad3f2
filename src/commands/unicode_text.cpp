/*
 * Each helper decodes UTF-8 to code points first, so that a multi-byte character is tested or
 * mapped whole, and those that return text encode the result again.
 */
#include "commands/unicode_text.h"

#include "core/utf8.h"

namespace corvane::commands {

std::string lower_unicode(std::string_view text) {
  std::u32string lowered;
  for (char32_t c : decode_utf8(text)) lowered += lower_code_point(c);
  return encode_utf8(lowered);
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_unicode_blank(std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    if (!is_unicode_space(c)) return false;
  }
  return true;
}

std::string trim_unicode(std::string_view text) {
  std::u32string decoded = decode_utf8(text);
  std::size_t begin = 0;
  // `end` is one past the last kept character: " a " gives begin 1 and end 2, while blank text
  // makes both meet and yields an empty string.
  std::size_t end = decoded.size();
  while (begin < end && is_unicode_space(decoded[begin])) ++begin;
  while (end > begin && is_unicode_space(decoded[end - 1])) --end;
  return encode_utf8(decoded.substr(begin, end - begin));
}

}  // namespace corvane::commands
