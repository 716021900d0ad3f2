#pragma once
// Ed25519 signature check (RFC 8032, pure Ed25519). OpenSSL on Linux
// (ed25519_linux.cpp); the Windows build puts its own library behind this.
#include <cstdint>
#include <span>

namespace corvane::crypto {

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> signature);

}  // namespace corvane::crypto
