#pragma once
// Ed25519 signature check (RFC 8032, pure Ed25519). OpenSSL on Linux
// (crypto/linux/ed25519.cpp), libsodium on Windows (crypto/windows/ed25519.cpp).
#include <cstdint>
#include <span>

namespace corvane::crypto {

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> signature);

}  // namespace corvane::crypto
