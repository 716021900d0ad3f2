/*
 * Wraps libsodium's Ed25519 check and BLAKE2b-512, the latter in one call or through a state that
 * is constructed, updated and then finished. Each path first goes through ready(), whose static
 * runs sodium_init() once.
 */
#include "crypto/windows/sodium_windows.h"

#include <sodium.h>

namespace corvane::crypto::win {
namespace {

bool ready() {
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

}  // namespace

bool ed25519_verify(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 32> public_key) {
  // libsodium returns 0 for a valid signature; a failed start gives false before the signature is
  // looked at.
  return ready() && crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                                        public_key.data()) == 0;
}

std::array<std::uint8_t, 64> blake2b_512(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> digest{};
  ready();
  // The null key of length 0 selects the unkeyed hash.
  crypto_generichash_blake2b(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return digest;
}

struct Blake2b512State::Sodium {
  crypto_generichash_blake2b_state state;
};

Blake2b512State::Blake2b512State() : state_(std::make_unique<Sodium>()) {
  ready();
  // The length given here must equal the one finish() passes, 64 bytes.
  crypto_generichash_blake2b_init(&state_->state, nullptr, 0, 64);
}

// Defined where Sodium is complete, which unique_ptr needs to delete it.
Blake2b512State::~Blake2b512State() = default;

void Blake2b512State::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_blake2b_update(&state_->state, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 64> Blake2b512State::finish() {
  std::array<std::uint8_t, 64> digest{};
  crypto_generichash_blake2b_final(&state_->state, digest.data(), digest.size());
  return digest;
}

}  // namespace corvane::crypto::win
