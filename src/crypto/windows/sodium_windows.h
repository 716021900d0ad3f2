#pragma once
// The two primitives of minisign signatures, from libsodium (built for
// Windows from Debian's source): Ed25519 verification and BLAKE2b-512.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace corvane::crypto::win {

bool ed25519_verify(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 32> public_key);

std::array<std::uint8_t, 64> blake2b_512(std::span<const std::uint8_t> data);

// BLAKE2b-512 fed piece by piece.
class Blake2b512State {
 public:
  Blake2b512State();
  ~Blake2b512State();
  Blake2b512State(const Blake2b512State&) = delete;
  Blake2b512State& operator=(const Blake2b512State&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 64> finish();

 private:
  struct Sodium;
  std::unique_ptr<Sodium> state_;
};

}  // namespace corvane::crypto::win
