// Digests and signatures of the Windows build against published test vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/blake2b.h"
#include "crypto/windows/sha256_bcrypt.h"
#include "crypto/windows/sodium.h"

using namespace corvane;

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Takes two digits per byte, so "d75a" becomes 0xd7, 0x5a. The bound i + 1 < size leaves out an
// odd last digit.
std::vector<std::uint8_t> unhex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// N comes from the argument, so one template serves digests of different lengths. The high half of
// a byte is printed first: 0xba gives "ba".
template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (auto b : data) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// Hashes data in updates of at most piece bytes. piece must be above zero, or the loop would not
// advance; empty data makes no update at all, only the finish.
std::string sha256_in_pieces(const std::vector<std::uint8_t>& data, std::size_t piece) {
  auto hash = crypto::win::BcryptSha256::create();
  EXPECT_TRUE(hash) << hash.error();
  for (std::size_t at = 0; at < data.size(); at += piece)
    hash->update(std::span(data).subspan(at, std::min(piece, data.size() - at)));
  return hex(hash->finish());
}

}  // namespace

TEST(Sha256, MatchesFipsVectorsWhateverThePieces) {
  EXPECT_EQ(sha256_in_pieces({}, 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_in_pieces(bytes("abc"), 1),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 333 does not divide SHA-256's 64-byte block, so updates end inside blocks: 3003 pieces of 333
  // bytes, then one of a single byte. The digest must equal that of one large update.
  const std::vector<std::uint8_t> million(1000000, 'a');
  const std::string expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(sha256_in_pieces(million, 333), expected);
  EXPECT_EQ(sha256_in_pieces(million, million.size()), expected);
}

TEST(Blake2b, MatchesTheReferenceVector) {
  EXPECT_EQ(hex(crypto::blake2b512(bytes("abc"))),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

TEST(Ed25519, VerifiesRfc8032AndRefusesAnyChange) {
  const auto key = unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  auto signature = unhex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5"
      "f0595bbe24655141438e7a100b");
  const std::vector<std::uint8_t> empty;
  auto verify = [&](const std::vector<std::uint8_t>& message) {
    // The spans have fixed lengths, so signature and key must hold at least 64 and 32 bytes.
    // signature is captured by reference, which lets a later call see a changed byte.
    return crypto::win::ed25519_verify(std::span<const std::uint8_t, 64>(signature.data(), 64), message,
                                       std::span<const std::uint8_t, 32>(key.data(), 32));
  };
  EXPECT_TRUE(verify(empty));
  EXPECT_FALSE(verify({0x00}));
  // Flips one bit, 0xe2 to 0xe3, and goes back to the message that verified, so only the signature
  // can cause the refusal.
  signature[10] ^= 1;
  EXPECT_FALSE(verify(empty));
}
