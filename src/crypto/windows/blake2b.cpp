#include "crypto/blake2b.h"

#include <sodium.h>

#include "crypto/windows/sodium.h"

namespace corvane::crypto {

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) {
  Blake2b512Digest digest{};
  win::sodium_ready();
  crypto_generichash_blake2b(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return digest;
}

struct Blake2b512::State {
  crypto_generichash_blake2b_state sodium;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  win::sodium_ready();
  crypto_generichash_blake2b_init(&state_->sodium, nullptr, 0, 64);
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_blake2b_update(&state_->sodium, bytes.data(), bytes.size());
}

Blake2b512Digest Blake2b512::finish() {
  Blake2b512Digest digest{};
  crypto_generichash_blake2b_final(&state_->sodium, digest.data(), digest.size());
  return digest;
}

}  // namespace corvane::crypto
