/*
 * Hands a signature check to win::ed25519_verify(), whose parameters run in another order:
 * signature, message, key.
 */
#include "crypto/ed25519.h"

#include "crypto/windows/sodium.h"

namespace corvane::crypto {

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> signature) {
  return win::ed25519_verify(signature, message, public_key);
}

}  // namespace corvane::crypto
