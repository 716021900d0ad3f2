#pragma once
// libsodium (built for Windows from Debian's source) does the two primitives
// of minisign signatures on Windows: Ed25519 verification here, BLAKE2b-512
// behind crypto/blake2b.h.
#include <cstdint>
#include <span>

namespace corvane::crypto::win {

// Initialises libsodium once (it picks the fastest code for the processor);
// false when it cannot be used.
bool sodium_ready();

bool ed25519_verify(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 32> public_key);

}  // namespace corvane::crypto::win
