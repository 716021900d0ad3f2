// Lower-casing through the C library's Unicode tables. The C.UTF-8 locale is
// asked for explicitly: the process's own locale may be plain "C", whose tables
// only know ASCII.
#include "commands/unicode_text.h"

#include <locale.h>
#include <wctype.h>

namespace corvane::commands {

std::u32string lower_code_point(char32_t c) {
  // U+0130 (capital I with dot above) is the one character whose full
  // lower-case form is two characters: "i" and a combining dot above.
  if (c == 0x130) return U"i\u0307";
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const wint_t wide = static_cast<wint_t>(c);
  const wint_t lowered = utf8 != nullptr ? towlower_l(wide, utf8) : towlower(wide);
  return std::u32string(1, static_cast<char32_t>(lowered));
}

}  // namespace corvane::commands
