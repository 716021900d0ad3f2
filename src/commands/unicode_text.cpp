#include "commands/unicode_text.h"

#include "core/utf8.h"

namespace corvane::commands {

std::string lower_unicode(std::string_view text) {
  std::u32string lowered;
  for (char32_t c : decode_utf8(text)) lowered += lower_code_point(c);
  return encode_utf8(lowered);
}

bool is_unicode_blank(std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    if (!space) return false;
  }
  return true;
}

}  // namespace corvane::commands
