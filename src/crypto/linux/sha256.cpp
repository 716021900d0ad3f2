#include "crypto/sha256.h"

#include <openssl/evp.h>

#include "core/must.h"

namespace corvane::crypto {

struct Sha256::State {
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

// OpenSSL fails here only when memory runs out or its default provider is
// missing: nothing a caller could mend (core/must.h).
Sha256::Sha256() : state_(std::make_unique<State>()) {
  must(state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) == 1,
       "OpenSSL could not start a SHA-256 digest");
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  must(EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) == 1,
       "OpenSSL could not compute a SHA-256 digest");
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  must(EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &length) == 1 && length == digest.size(),
       "OpenSSL could not compute a SHA-256 digest");
  return digest;
}

}  // namespace corvane::crypto
