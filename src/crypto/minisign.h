#pragma once
// Checking minisign signatures: the public-key file and signature file
// layouts, both algorithm tags (`ED`, which signs the BLAKE2b-512 digest of the
// file, and the older `Ed`, which signs the file itself), and the global
// signature that binds the trusted comment to the signature.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/blake2b.h"

namespace corvane::crypto::minisign {

inline constexpr std::string_view kBadEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";
inline constexpr std::string_view kOtherKey =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // tag `ED`: the signed message is the file's BLAKE2b-512 digest
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// `text` is the Base64 of a whole public-key file (the form the build setting holds).
Result<PublicKey> decode_public_key(std::string_view text);

// `text` is the Base64 of a whole signature file (the form the update manifest holds).
Result<Signature> decode_signature(std::string_view text);

// Checks key id, then the signature over `data`, then the global signature.
// `data_digest`, when given, is the BLAKE2b-512 digest of `data` computed while
// the data arrived: an `ED` signature is then checked without another pass
// over the data.
Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data,
                    const std::optional<Blake2b512Digest>& data_digest = std::nullopt);

// decode_public_key + decode_signature + verify, in that order.
Result<void> verify_base64(std::string_view public_key_text, std::string_view signature_text,
                           std::span<const std::uint8_t> data,
                           const std::optional<Blake2b512Digest>& data_digest = std::nullopt);

}  // namespace corvane::crypto::minisign
