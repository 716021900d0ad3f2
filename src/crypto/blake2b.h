#pragma once
// BLAKE2b with a 64-byte digest (RFC 7693), unkeyed: over a whole buffer, or
// piece by piece as data arrives. OpenSSL on Linux (crypto/linux/blake2b.cpp),
// libsodium on Windows (crypto/windows/blake2b.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace corvane::crypto {

using Blake2b512Digest = std::array<std::uint8_t, 64>;

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data);

class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // Ends the computation; the object is not used afterwards.
  Blake2b512Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane::crypto
