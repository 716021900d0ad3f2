#pragma once
// BLAKE2b with a 64-byte digest (RFC 7693), unkeyed. OpenSSL on Linux
// (blake2b_linux.cpp); the Windows build puts its own library behind this.
#include <array>
#include <cstdint>
#include <span>

namespace corvane::crypto {

using Blake2b512Digest = std::array<std::uint8_t, 64>;

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data);

}  // namespace corvane::crypto
