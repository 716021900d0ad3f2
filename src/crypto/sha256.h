#pragma once
// Incremental SHA-256 (OpenSSL on Linux, BCrypt on Windows).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace corvane::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // Ends the computation; the object is not used afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 64 lower-case hexadecimal digits.
std::string to_hex(const Sha256Digest& digest);

}  // namespace corvane::crypto
