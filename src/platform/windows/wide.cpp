/*
 * Converts between UTF-8 and UTF-16 by way of code points. widen() splits each decoded code point
 * into one or two units; narrow() and narrow_exact() share one decoder and differ only in whether
 * its flag for unpaired surrogates is heeded.
 */
#include "platform/windows/wide.h"

#include <cstdint>

#include "core/utf8.h"

namespace corvane::platform::win {
namespace {

void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    // U+1F600 leaves 0xF600 here: its upper ten bits give 0xD83D, its lower ten 0xDE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

// The code points of UTF-16 text, each unpaired surrogate replaced by U+FFFD;
// `bad` tells whether there was one.
std::u32string decode_utf16(std::wstring_view s, bool& bad) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t u = static_cast<std::uint16_t>(s[i++]);
    if (u < 0xD800 || u > 0xDFFF) {
      out += u;
      continue;
    }
    if (u <= 0xDBFF && i < s.size()) {
      const char32_t v = static_cast<std::uint16_t>(s[i]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        ++i;
        out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        continue;
      }
    }
    // Only the broken unit itself is consumed, so a high surrogate followed by a letter yields
    // U+FFFD and then that letter.
    bad = true;
    out += U'\uFFFD';
  }
  return out;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (char32_t c : decode_utf8(utf8)) append_utf16(out, c);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  bool bad = false;
  return encode_utf8(decode_utf16(utf16, bad));
}

std::optional<std::string> narrow_exact(std::wstring_view utf16) {
  bool bad = false;
  std::string out = encode_utf8(decode_utf16(utf16, bad));
  if (bad) return std::nullopt;
  return out;
}

}  // namespace corvane::platform::win
