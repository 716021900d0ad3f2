/*
 * Turns bytes into code points and back. The check, the lossy copy and the decoder share one loop:
 * decode_one reads the sequence at an offset, and the loop moves on by the length it reports,
 * which is at least 1 even for bad bytes, so the loop ends. Encoding works one code point at a
 * time and checks nothing.
 */
#include "core/utf8.h"

#include <cstdint>

namespace corvane {
namespace {

// One step of decoding: the code point at the front of the input and how many
// bytes it took, or `valid == false` with `length` the maximal invalid subpart.
struct Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// `i` must be below s.size(), because the lead byte is read without a bounds check.
Step decode_one(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t need = 0;
  char32_t c = 0;
  // The allowed range of the second byte shuts out overlong forms,
  // surrogates and values above U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 are not accepted as leads, since they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const std::uint8_t lower = k == 1 ? low : 0x80;
    const std::uint8_t upper = k == 1 ? high : 0xBF;
    // The byte that fails is not counted in the length, so it is read again as a possible lead: E2
    // 82 41 gives one invalid step of length 2, then a valid 'A'.
    if (i + k >= s.size() || byte(i + k) < lower || byte(i + k) > upper) return {0, k, false};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return {c, need + 1, true};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Step step = decode_one(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

bool is_utf8(std::span<const unsigned char> bytes) {
  return is_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: a lone bad byte grows to the three bytes of the replacement.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Step step = decode_one(bytes, i);
    if (step.valid) {
      out.append(bytes.substr(i, step.length));
    } else {
      out.append(kReplacement);
    }
    i += step.length;
  }
  return out;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  // An upper bound, as each step takes at least one byte and yields one code point.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Step step = decode_one(bytes, i);
    out.push_back(step.valid ? step.code_point : U'\uFFFD');
    i += step.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  // A lower bound: non-ASCII code points take two to four bytes, and the string grows for them.
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace corvane
