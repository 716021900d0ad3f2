/*
 * Parses minisign keys and signatures and verifies data against them. Each input is unwrapped in
 * two layers, Base64 of the whole file and then Base64 of its binary lines, whose exact size is
 * checked before fixed offsets are read. The parsed key and signature then meet in verify, and the
 * first failure ends the chain with its message.
 */
#include "crypto/minisign.h"

#include <algorithm>
#include <vector>

#include "core/utf8.h"
#include "crypto/base64.h"
#include "crypto/blake2b.h"
#include "crypto/ed25519.h"

namespace corvane::crypto::minisign {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Splits the file text into lines at LF, dropping one CR before each LF. A
// final line terminator does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without an LF, `end` is npos and the rest has been taken already; npos + 1 would wrap to 0
    // and the loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The outer layer: Base64 of a UTF-8 text file. `what` names the file in the
// message, because the two settings are easy to mix up.
Result<std::string> decode_file_text(std::string_view text, std::string_view what) {
  const auto bytes = TRY(base64_decode(text));
  if (!is_utf8(bytes)) {
    return fail("The " + std::string(what) + " text is not UTF-8 once Base64-decoded; it must be " +
                "the Base64 contents of the minisign " + std::string(what) + " file");
  }
  return std::string(bytes.begin(), bytes.end());
}

// An inner line: Base64 of exactly `size` bytes.
Result<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t size) {
  auto bytes = base64_decode(line);
  // A bad symbol and a wrong size give the same message; the detail from base64_decode is dropped.
  if (!bytes || bytes->size() != size) return fail(std::string(kBadEncoding));
  return bytes;
}

// `source` must hold at least offset + N bytes; decode_line has fixed its size before the callers
// get here.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& source,
               std::size_t offset) {
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

Result<PublicKey> decode_public_key(std::string_view text) {
  const auto file = TRY(decode_file_text(text, "public key"));
  const auto lines = split_lines(file);
  // The first line is counted but its content is not looked at. An extra blank line at the end
  // makes three lines and is refused.
  if (lines.size() != 2) return fail(std::string(kBadEncoding));
  // 42 bytes: a tag of 2, a key id of 8 and a key of 32.
  const auto bytes = TRY(decode_line(lines[1], 42));
  // A key has the tag `Ed` whichever of the two tags its signatures carry.
  if (bytes[0] != 'E' || bytes[1] != 'd') return fail(std::string(kUnsupportedAlgorithm));
  PublicKey key;
  copy_into(key.key_id, bytes, 2);
  copy_into(key.key, bytes, 10);
  return key;
}

Result<Signature> decode_signature(std::string_view text) {
  const auto file = TRY(decode_file_text(text, "signature"));
  const auto lines = split_lines(file);
  if (lines.size() != 4 || !lines[2].starts_with(kTrustedPrefix)) {
    return fail(std::string(kBadEncoding));
  }
  // 74 bytes: a tag of 2, a key id of 8 and a signature of 64.
  const auto bytes = TRY(decode_line(lines[1], 74));
  const auto global = TRY(decode_line(lines[3], 64));

  Signature signature;
  const char tag0 = static_cast<char>(bytes[0]);
  const char tag1 = static_cast<char>(bytes[1]);
  // The two accepted tags differ only in the case of the second letter; `Ed` passes both branches
  // and leaves `prehashed` false.
  if (tag0 == 'E' && tag1 == 'D') {
    signature.prehashed = true;
  } else if (tag0 != 'E' || tag1 != 'd') {
    return fail(std::string(kUnsupportedAlgorithm));
  }
  copy_into(signature.key_id, bytes, 2);
  copy_into(signature.signature, bytes, 10);
  // Kept without its prefix and line ending, because verify feeds exactly these bytes to the
  // global signature check.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, global, 0);
  return signature;
}

Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data,
                    const std::optional<Blake2b512Digest>& data_digest) {
  // Compared first so that a wrong key gets its own message; equal ids prove nothing about the
  // signature.
  if (key.key_id != signature.key_id) return fail(std::string(kOtherKey));

  bool valid = false;
  if (signature.prehashed) {
    // A given digest stands in for `data`, which is then not read, so it must have been computed
    // over the same bytes. The `Ed` branch ignores the digest.
    const Blake2b512Digest digest = data_digest ? *data_digest : blake2b512(data);
    valid = ed25519_verify(key.key, digest, signature.signature);
  } else {
    valid = ed25519_verify(key.key, data, signature.signature);
  }
  if (!valid) return fail(std::string(kVerificationFailed));

  // The global signature covers the signature bytes and the trusted comment,
  // so a comment edited after signing is caught here.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  // The order is part of what was signed: 64 signature bytes first, then the comment.
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_verify(key.key, global_message, signature.global_signature)) {
    return fail(std::string(kVerificationFailed));
  }
  return {};
}

Result<void> verify_base64(std::string_view public_key_text, std::string_view signature_text,
                           std::span<const std::uint8_t> data,
                           const std::optional<Blake2b512Digest>& data_digest) {
  const auto key = TRY(decode_public_key(public_key_text));
  const auto signature = TRY(decode_signature(signature_text));
  return verify(key, signature, data, data_digest);
}

}  // namespace corvane::crypto::minisign
