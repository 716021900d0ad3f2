#include "crypto/blake2b.h"

#include <openssl/evp.h>

#include <memory>

#include "core/must.h"

namespace corvane::crypto {
namespace {

// OpenSSL fails these only when memory runs out or it has no BLAKE2b
// provider: nothing a caller could mend (core/must.h).
constexpr std::string_view kFailed = "OpenSSL could not compute a BLAKE2b-512 digest";

}  // namespace

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) {
  Blake2b512Digest digest{};
  unsigned int length = 0;
  // EVP_Digest runs the whole buffer through in one pass.
  must(EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) == 1 &&
           length == digest.size(),
       kFailed);
  return digest;
}

struct Blake2b512::State {
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  must(state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_blake2b512(), nullptr) == 1, kFailed);
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
  must(EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) == 1, kFailed);
}

Blake2b512Digest Blake2b512::finish() {
  Blake2b512Digest digest{};
  unsigned int length = 0;
  must(EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &length) == 1 && length == digest.size(),
       kFailed);
  return digest;
}

}  // namespace corvane::crypto
