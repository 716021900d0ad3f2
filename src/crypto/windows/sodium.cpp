/*
 * Starts libsodium on first use and checks detached Ed25519 signatures with it; a failed start
 * makes every check false.
 */
#include "crypto/windows/sodium.h"

#include <sodium.h>

namespace corvane::crypto::win {

bool sodium_ready() {
  // sodium_init() gives 1 when the library was already initialised, so only a negative result is
  // failure.
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

bool ed25519_verify(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 32> public_key) {
  return sodium_ready() && crypto_sign_ed25519_verify_detached(signature.data(), message.data(),
                                                               message.size(), public_key.data()) == 0;
}

}  // namespace corvane::crypto::win
