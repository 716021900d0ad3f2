#pragma once
// Small Unicode helpers over UTF-8 text: decoding with replacement, full
// lower-casing for name comparison, and Unicode white space.
#include <string>
#include <string_view>

namespace corvane {

// Decodes UTF-8; each byte that does not start a valid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

// `text` with every invalid sequence replaced by U+FFFD.
inline std::string valid_utf8(std::string_view text) { return encode_utf8(decode_utf8(text)); }

// Lower-cases each character; some characters lower-case to two.
std::string lower_unicode(std::string_view text);
// The lower-case form of one character (platform tables).
std::u32string lower_code_point(char32_t c);

// True when `text` is empty or holds only Unicode white space.
bool is_unicode_blank(std::string_view text);

}  // namespace corvane
