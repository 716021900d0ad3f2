#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "crypto/blake2b.h"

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

}  // namespace corvane::crypto
