/*
 * Computes BLAKE2b-512 through libsodium, either in one call or piece by piece, where the
 * constructor prepares the state, update() feeds it and finish() reads the digest out. Each
 * libsodium result goes through must(), so callers get no error to handle.
 */
#include "crypto/blake2b.h"

#include <sodium.h>

#include "core/must.h"
#include "crypto/windows/sodium.h"

namespace corvane::crypto {
namespace {

// libsodium fails these only when it cannot start (no system randomness):
// nothing a caller could mend (core/must.h).
constexpr std::string_view kFailed = "libsodium could not compute a BLAKE2b-512 digest";

}  // namespace

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) {
  Blake2b512Digest digest{};
  // The && keeps the hash from running when libsodium did not initialise.
  must(win::sodium_ready() && crypto_generichash_blake2b(digest.data(), digest.size(), data.data(),
                                                         data.size(), nullptr, 0) == 0,
       kFailed);
  return digest;
}

struct Blake2b512::State {
  crypto_generichash_blake2b_state sodium;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  // The null key selects the plain, unkeyed hash. BLAKE2b mixes the output length into its
  // starting state, so the 64 must match the digest size finish() asks for.
  must(win::sodium_ready() && crypto_generichash_blake2b_init(&state_->sodium, nullptr, 0, 64) == 0, kFailed);
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
  must(crypto_generichash_blake2b_update(&state_->sodium, bytes.data(), bytes.size()) == 0, kFailed);
}

Blake2b512Digest Blake2b512::finish() {
  Blake2b512Digest digest{};
  must(crypto_generichash_blake2b_final(&state_->sodium, digest.data(), digest.size()) == 0, kFailed);
  return digest;
}

}  // namespace corvane::crypto
