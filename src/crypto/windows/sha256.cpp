#include "crypto/sha256.h"

#include "core/must.h"
#include "crypto/windows/sha256_bcrypt.h"

namespace corvane::crypto {

struct Sha256::State {
  win::BcryptSha256 hash;
};

// The system's SHA-256 provider is always present; without it nothing could
// be verified, so its absence ends the program instead of hashing wrongly
// (core/must.h).
Sha256::Sha256() {
  auto hash = win::BcryptSha256::create();
  must(hash.has_value(), hash ? std::string_view() : std::string_view(hash.error()));
  state_ = std::make_unique<State>(State{std::move(*hash)});
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) { state_->hash.update(bytes); }

Sha256Digest Sha256::finish() { return state_->hash.finish(); }

}  // namespace corvane::crypto
