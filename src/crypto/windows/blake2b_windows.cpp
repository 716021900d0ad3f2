/*
 * Forwards the BLAKE2b-512 interface to the win namespace: the one-shot function calls
 * blake2b_512(), and the class keeps a Blake2b512State that does the incremental work.
 */
#include "crypto/blake2b.h"
#include "crypto/windows/sodium_windows.h"

namespace corvane::crypto {

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) { return win::blake2b_512(data); }

struct Blake2b512::State {
  win::Blake2b512State hash;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> bytes) { state_->hash.update(bytes); }

Blake2b512Digest Blake2b512::finish() { return state_->hash.finish(); }

}  // namespace corvane::crypto
