// Lower-casing through the system's invariant-locale tables.
#include "commands/unicode_text.h"

#include <windows.h>

namespace corvane::commands {

std::u32string lower_code_point(char32_t c) {
  // U+0130 (capital I with dot above) is the one character whose full
  // lower-case form is two characters: "i" and a combining dot above.
  if (c == 0x130) return U"i\u0307";
  wchar_t units[2];
  int count = 1;
  if (c >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  wchar_t lowered[4];
  const int length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, count, lowered, 4, nullptr, nullptr, 0);
  if (length == 1) return std::u32string(1, static_cast<char32_t>(lowered[0]));
  if (length == 2 && lowered[0] >= 0xD800 && lowered[0] <= 0xDBFF)
    return std::u32string(1, 0x10000 + ((static_cast<char32_t>(lowered[0]) - 0xD800) << 10) +
                                 (static_cast<char32_t>(lowered[1]) - 0xDC00));
  return std::u32string(1, c);
}

}  // namespace corvane::commands
