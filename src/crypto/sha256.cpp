/*
 * Writes a digest as text, two characters per byte with the high half first: 0xA5 becomes "a5".
 */
#include "crypto/sha256.h"

namespace corvane::crypto {

std::string to_hex(const Sha256Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0f]);
  }
  return out;
}

}  // namespace corvane::crypto
