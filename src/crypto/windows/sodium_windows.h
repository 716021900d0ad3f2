#pragma once
// The two primitives of minisign signatures, from libsodium (built for
// Windows from Debian's source): Ed25519 verification and BLAKE2b-512.
#include <array>
#include <cstdint>
#include <span>

namespace corvane::crypto::win {

bool ed25519_verify(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 32> public_key);

std::array<std::uint8_t, 64> blake2b_512(std::span<const std::uint8_t> data);

}  // namespace corvane::crypto::win
