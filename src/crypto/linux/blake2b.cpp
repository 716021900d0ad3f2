#include "crypto/blake2b.h"

#include <openssl/evp.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace corvane::crypto {

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) {
  Blake2b512Digest digest{};
  unsigned int length = 0;
  // EVP_Digest runs the whole buffer through in one pass; it fails only when
  // OpenSSL itself is broken (no BLAKE2b provider), which no caller can mend.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("OpenSSL could not compute a BLAKE2b-512 digest");
  }
  return digest;
}

struct Blake2b512::State {
  struct Free {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  if (!state_->ctx) throw std::bad_alloc();
  if (EVP_DigestInit_ex(state_->ctx.get(), EVP_blake2b512(), nullptr) != 1) {
    throw std::runtime_error("OpenSSL could not compute a BLAKE2b-512 digest");
  }
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size());
}

Blake2b512Digest Blake2b512::finish() {
  Blake2b512Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &length);
  return digest;
}

}  // namespace corvane::crypto
