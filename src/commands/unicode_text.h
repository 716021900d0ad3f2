#pragma once
// Unicode helpers for comparing names: full lower-casing and Unicode white
// space. Decoding follows core/utf8.h.
#include <string>
#include <string_view>

namespace corvane::commands {

// Lower-cases each character; some characters lower-case to two.
std::string lower_unicode(std::string_view text);
// The lower-case form of one character (platform tables).
std::u32string lower_code_point(char32_t c);

// Unicode white space (the characters with the White_Space property).
bool is_unicode_space(char32_t c);
// True when `text` is empty or holds only Unicode white space.
bool is_unicode_blank(std::string_view text);
// `text` without the Unicode white space at either end.
std::string trim_unicode(std::string_view text);

}  // namespace corvane::commands
