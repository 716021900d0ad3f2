#pragma once
// Base64 with the standard alphabet (RFC 4648, section 4). Decoding is strict:
// the text must be a whole number of four-character groups with `=` padding,
// no whitespace, and no stray bits in the last group, so that one key or
// signature has exactly one accepted spelling.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvane::crypto {

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace corvane::crypto
