#pragma once
// SHA-256 through the system's CNG provider (BCrypt), fed piece by piece so
// that a download is hashed as it arrives.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/result.h"

namespace corvane::crypto::win {

class BcryptSha256 {
 public:
  static Result<BcryptSha256> create();
  BcryptSha256(BcryptSha256&&) noexcept;
  BcryptSha256& operator=(BcryptSha256&&) noexcept;
  ~BcryptSha256();

  void update(std::span<const std::uint8_t> data);
  // Ends the computation; the object cannot be fed afterwards.
  std::array<std::uint8_t, 32> finish();

 private:
  struct State;
  explicit BcryptSha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvane::crypto::win
