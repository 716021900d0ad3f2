// Minisign key and signature files, and the strict Base64 beneath them. The
// input is the file text itself; the target Base64-encodes it into the form
// the settings and the manifest hold, so the fuzzer works on the layout.
#include "crypto/minisign.h"

#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "crypto/base64.h"
#include "crypto/blake2b.h"

namespace ms = corvane::crypto::minisign;
using corvane::crypto::base64_decode;
using corvane::crypto::base64_encode;

namespace {

// A key made for these checks; the seed corpus holds its signatures of kData.
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key A889A957D41E3DC1\n"
    "RWTBPR7UV6mJqLYOqTKj27FVkXiUx2+aUFrDUsEiyN0h/15OyuRzGDJw\n";
constexpr std::string_view kData = "corvane fuzz\n";

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string b64(std::string_view s) { return base64_encode(bytes_of(s)); }

template <class... Parts>
std::string line(const Parts&... parts) {
  std::vector<std::uint8_t> bytes;
  (bytes.insert(bytes.end(), std::begin(parts), std::end(parts)), ...);
  return base64_encode(bytes) + "\n";
}

const ms::PublicKey& trusted_key() {
  static const ms::PublicKey key = *ms::decode_public_key(b64(kPublicKey));
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);

  // Strict Base64: an accepted text is the one spelling of its bytes, and
  // every byte string survives the round trip.
  if (const auto decoded = base64_decode(input)) FUZZ_CHECK(base64_encode(*decoded) == input);
  const auto round = base64_decode(b64(input));
  FUZZ_CHECK(round && std::string_view(reinterpret_cast<const char*>(round->data()), round->size()) == input);

  // A decoded key or signature, written out again, decodes to itself.
  if (const auto key = ms::decode_public_key(b64(input))) {
    const std::string_view tag = "Ed";
    const auto again =
        ms::decode_public_key(b64("untrusted comment: k\n" + line(tag, key->key_id, key->key)));
    FUZZ_CHECK(again && again->key_id == key->key_id && again->key == key->key);
  }
  const auto sig = ms::decode_signature(b64(input));
  if (!sig) return 0;
  const std::string_view tag = sig->prehashed ? "ED" : "Ed";
  const auto again = ms::decode_signature(
      b64("untrusted comment: s\n" + line(tag, sig->key_id, sig->signature) +
          "trusted comment: " + sig->trusted_comment + "\n" + line(sig->global_signature)));
  FUZZ_CHECK(again && again->prehashed == sig->prehashed && again->key_id == sig->key_id &&
             again->signature == sig->signature && again->trusted_comment == sig->trusted_comment &&
             again->global_signature == sig->global_signature);

  // Checking over the data and over its digest taken on arrival agree, and a
  // signature that holds for the data fails for any other data.
  const auto plain = ms::verify(trusted_key(), *sig, bytes_of(kData));
  const auto by_digest =
      ms::verify(trusted_key(), *sig, bytes_of(kData), corvane::crypto::blake2b512(bytes_of(kData)));
  FUZZ_CHECK(plain.has_value() == by_digest.has_value());
  FUZZ_CHECK(plain || by_digest.error() == plain.error());
  if (plain) {
    const std::string other = std::string(kData) + "!";
    FUZZ_CHECK(!ms::verify(trusted_key(), *sig, bytes_of(other)));
  }
  return 0;
}
