#pragma once
#include <cstdint>
#include <span>

namespace corvane::crypto {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogate
// code points, nothing above U+10FFFF, no cut-off sequence at the end.
bool is_utf8(std::span<const std::uint8_t> bytes);

}  // namespace corvane::crypto
