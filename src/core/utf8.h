#pragma once
// UTF-8 in one place. Text that crosses into the launcher from outside (a
// hand-over, a file name, a registry value, a JSON reply) is either checked
// with is_utf8 or made valid with one rule: every maximal invalid subpart
// becomes one U+FFFD, as Unicode recommends and as web engines decode.
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.
bool is_utf8(std::string_view bytes);
bool is_utf8(std::span<const unsigned char> bytes);

// `bytes` with each maximal invalid subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The code points of `bytes`, decoded with the same replacement.
std::u32string decode_utf8(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);
// Appends the encoding of `code_point` (below 0x110000). A surrogate is
// written as its own three bytes, which is_utf8 refuses.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace corvane
