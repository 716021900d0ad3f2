/*
 * Makes arbitrary bytes valid UTF-8, optionally after undoing percent escapes. Both public
 * functions end in the same loop, which copies each valid sequence and puts one replacement
 * character in place of each invalid stretch that valid_sequence measures.
 */
#include "app/utf8.h"

#include <cstdint>

namespace corvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or 0 with `bad` set to the
// number of bytes that form the maximal invalid subpart.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  if (c < 0x80) return 1;
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // The narrowed second-byte ranges shut out overlong forms (after E0 and F0), surrogates (after
    // ED) and code points above U+10FFFF (after F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const std::uint8_t lower = k == 1 ? lo : 0x80;
    const std::uint8_t upper = k == 1 ? hi : 0xBF;
    // The size test must come before the byte is read. In E2 82 41 the third byte fails at k = 2,
    // so two bytes are replaced together and 41 is then read afresh as "A".
    if (i + k >= s.size() || b(i + k) < lower || b(i + k) > upper) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // At least 1 whenever n is 0, so the loop moves forward on bad input too.
      i += bad;
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is kept as it is. "%41" gives 4 *
    // 16 + 1 = 65, the letter "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    raw.push_back(text[i]);
  }
  // Validation waits until all escapes are decoded, because a character such as "%C3%A9" is valid
  // only once its bytes stand together.
  return utf8_lossy(raw);
}

}  // namespace corvane
