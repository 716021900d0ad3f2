/*
 * Converts between bytes and Base64 text, three bytes to four characters. Both directions gather a
 * group's 24 bits in one integer and rely on the same alphabet, which the decoder reads through a
 * reverse table built at compile time. Decoding stops at the first fault and returns no partial
 * output.
 */
#include "crypto/base64.h"

#include <array>

namespace corvane::crypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, `=` among them, map to -1, so the decoder must deal with
// padding before the lookup.
constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr auto kTable = make_table();

// Gives the byte's number rather than the character, so control and non-ASCII bytes stay readable
// in the message.
std::string symbol_error(char c, std::size_t offset) {
  return "Invalid Base64 symbol " + std::to_string(static_cast<unsigned char>(c)) + " at offset " +
         std::to_string(offset);
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Empty text passes this check and decodes to no bytes.
  if (text.size() % 4 != 0) {
    return fail("Invalid Base64 length " + std::to_string(text.size()) +
                ": padded Base64 comes in groups of four characters");
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    std::size_t padding = 0;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[group + i];
      if (c == '=') {
        // Padding may only fill the last one or two places of the last group.
        if (!last || i < 2) return fail(symbol_error(c, group + i));
        ++padding;
        // Padding shifts in six zero bits, so the real bytes sit where a full group has them.
        bits <<= 6;
        continue;
      }
      if (padding > 0) return fail(symbol_error(c, group + i));
      const std::int8_t value = kTable[static_cast<unsigned char>(c)];
      if (value < 0) return fail(symbol_error(c, group + i));
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    // The bits that padding leaves over must be zero, or two texts would decode alike.
    if ((padding == 1 && (bits & 0xFFu) != 0) || (padding == 2 && (bits & 0xFFFFu) != 0)) {
      // Names the last symbol before the padding: "QR==" gathers 0x411000, whose low 16 bits are
      // not zero, and the offset is 3 - 2 = 1, the 'R'. "QQ==" gathers 0x410000 and passes.
      return fail("Invalid Base64 last symbol at offset " + std::to_string(group + 3 - padding));
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t bits =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(bits >> 18) & 63];
    out += kAlphabet[(bits >> 12) & 63];
    out += kAlphabet[(bits >> 6) & 63];
    out += kAlphabet[bits & 63];
  }
  // One or two bytes may remain; the single byte 0x41 becomes "QQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t bits =
        (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0U);
    out += kAlphabet[(bits >> 18) & 63];
    out += kAlphabet[(bits >> 12) & 63];
    out += rest == 2 ? kAlphabet[(bits >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace corvane::crypto
