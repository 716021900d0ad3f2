#include "platform/windows/wide.h"

#include <cstdint>

namespace corvane::platform::win {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at `i`; an invalid or truncated one yields
// U+FFFD and consumes its maximal valid prefix (at least one byte), the way
// common decoders substitute.
char32_t next_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<std::uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t c = 0;
  char32_t min = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kReplacement;
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < lo || b > hi) return kReplacement;
    lo = 0x80, hi = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c < min ? kReplacement : c;
}

// Decodes one UTF-16 code point; `bad` is set for an unpaired surrogate.
char32_t next_utf16(std::wstring_view s, std::size_t& i, bool& bad) {
  const char32_t u = static_cast<std::uint16_t>(s[i++]);
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && i < s.size()) {
    const char32_t v = static_cast<std::uint16_t>(s[i]);
    if (v >= 0xDC00 && v <= 0xDFFF) {
      ++i;
      return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    }
  }
  bad = true;
  return kReplacement;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) append_utf16(out, next_utf8(utf8, i));
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  bool bad = false;
  for (std::size_t i = 0; i < utf16.size();) append_utf8(out, next_utf16(utf16, i, bad));
  return out;
}

std::optional<std::string> narrow_exact(std::wstring_view utf16) {
  std::string out;
  bool bad = false;
  for (std::size_t i = 0; i < utf16.size();) append_utf8(out, next_utf16(utf16, i, bad));
  if (bad) return std::nullopt;
  return out;
}

}  // namespace corvane::platform::win
