/*
 * Checks signature verification with signatures that MinisignKey makes over a file in a temporary
 * folder. The fixture holds the key, the file and its bytes. Tests of edited signatures unwrap the
 * outer Base64, change the text, wrap it again and expect either success or one exact message. The
 * last test needs no fixture: it reads a stored public key and malformed variants of key text.
 */
#include "crypto/minisign.h"

#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "support/minisign_tool.h"

namespace corvane::crypto::minisign {
namespace {

using corvane::testing::MinisignKey;
using corvane::testing::TempFolder;

std::string b64(std::string_view text) {
  return base64_encode(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The result is used without a check, so pass only text known to be valid Base64, such as a fresh
// signature or one of its Base64 lines.
std::string decoded(const std::string& base64) {
  auto bytes = base64_decode(base64);
  return {bytes->begin(), bytes->end()};
}

class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_ / "update.bin";
    corvane::testing::write_bytes(file_, std::string(100000, 'x') + "launcher update");
    data_ = corvane::testing::read_bytes(file_);
  }

  Result<void> check(const std::string& signature) const {
    return verify_base64(key_.public_key_base64(), signature, data_);
  }

  // Must stay declared before key_, which is built from its path: members are initialised in this
  // order and destroyed in reverse, so the folder outlives the key.
  TempFolder folder_;
  MinisignKey key_{folder_.path(), "publisher"};
  std::filesystem::path file_;
  std::vector<std::uint8_t> data_;
};

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesOfTheKey) {
  EXPECT_TRUE(check(key_.sign(file_))) << check(key_.sign(file_)).error();
  EXPECT_TRUE(decode_signature(key_.sign(file_))->prehashed);

  // With true as second argument the signature comes in the legacy form, which decodes as not
  // prehashed.
  const auto legacy = key_.sign(file_, true);
  EXPECT_FALSE(decode_signature(legacy)->prehashed);
  EXPECT_TRUE(check(legacy));
}

TEST_F(MinisignTest, AcceptsTheDigestOfPiecesAsTheyArrived) {
  Blake2b512 pieces;
  const std::span<const std::uint8_t> data(data_);
  // The fixture's 100015 bytes make six pieces of 16384 and a last one of 1711. The std::min keeps
  // that last piece inside the data, since subspan must not be asked for more than is left.
  for (std::size_t at = 0; at < data.size(); at += 16384) {
    pieces.update(data.subspan(at, std::min<std::size_t>(16384, data.size() - at)));
  }
  const Blake2b512Digest digest = pieces.finish();
  EXPECT_EQ(digest, blake2b512(data));
  EXPECT_TRUE(verify_base64(key_.public_key_base64(), key_.sign(file_), data_, digest));

  // The digest decides for prehashed signatures: one of other data fails.
  auto result = verify_base64(key_.public_key_base64(), key_.sign(file_), data_, blake2b512(data.first(10)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kVerificationFailed);
}

TEST_F(MinisignTest, AcceptsCrLfLineEnds) {
  std::string text = decoded(key_.sign(file_));
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(check(b64(crlf)));
}

TEST_F(MinisignTest, RefusesAChangedFileInBothForms) {
  for (bool legacy : {false, true}) {
    const auto signature = key_.sign(file_, legacy);
    auto changed = data_;
    // Flips one bit and keeps the length, so only the content can give the change away.
    changed[50000] ^= 0x01;
    auto result = verify_base64(key_.public_key_base64(), signature, changed);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kVerificationFailed);
  }
}

TEST_F(MinisignTest, RefusesASignatureOfAnotherKey) {
  const MinisignKey other(folder_.path(), "other");
  auto result = check(other.sign(file_));
  ASSERT_FALSE(result);
  // A signature of another key has its own message, distinct from the one for changed data.
  EXPECT_EQ(result.error(), kOtherKey);
}

TEST_F(MinisignTest, RefusesAnEditedTrustedComment) {
  std::string text = decoded(key_.sign(file_, false, "timestamp:1\tfile:update"));
  // Both strings have 11 characters, so just one digit of the comment changes. The file and the
  // signature lines stay as they were, so the failure has to come from the comment.
  text.replace(text.find("timestamp:1"), 11, "timestamp:2");
  auto result = check(b64(text));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kVerificationFailed);
}

TEST_F(MinisignTest, ReportsMalformedSignatureTexts) {
  const std::string good = decoded(key_.sign(file_));
  const auto line = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  std::string other_tag = decoded(line(1));
  // Changes one byte of the algorithm tag and keeps the length, so the refusal is about the
  // algorithm and not the encoding.
  other_tag[1] = 'X';
  const std::string tagged = line(0) + "\n" + b64(other_tag) + "\n" + line(2) + "\n" + line(3) + "\n";

  const std::pair<std::string, std::string> cases[] = {
      {"not base64!", "Invalid Base64 length 11: padded Base64 comes in groups of four characters"},
      {b64("untrusted comment\n\xff\xfe\n"),
       "The signature text is not UTF-8 once Base64-decoded; it must be the Base64 contents of the "
       "minisign signature file"},
      {b64(line(0) + "\n" + line(1) + "\n" + line(2) + "\n"), std::string(kBadEncoding)},  // three lines
      {b64(line(0) + "\n" + line(1) + "\ncomment: x\n" + line(3) + "\n"), std::string(kBadEncoding)},
      {b64(line(0) + "\n" + line(1).substr(4) + "\n" + line(2) + "\n" + line(3) + "\n"),
       std::string(kBadEncoding)},
      {b64(line(0) + "\n" + line(1) + "\n" + line(2) + "\n" + line(3) + "\nextra\n"),
       std::string(kBadEncoding)},
      {b64(tagged), std::string(kUnsupportedAlgorithm)},
  };
  for (const auto& [signature, message] : cases) {
    auto result = check(signature);
    ASSERT_FALSE(result) << signature;
    EXPECT_EQ(result.error(), message) << signature;
  }
}

TEST(MinisignKeyText, ReadsTheDemoKeyAndReportsMalformedKeys) {
  const std::string demo = corvane::testing::read_text(CORVANE_DEMO_PUBKEY_FILE);
  // Cuts the line end off the file's text, as the strict Base64 decoder would refuse it. The last
  // kept index plus one is the length to keep.
  auto key = decode_public_key(demo.substr(0, demo.find_last_not_of("\r\n") + 1));
  ASSERT_TRUE(key) << key.error();
  // The id written in the file's comment, 994E70A60474FB81, is stored little-endian.
  const KeyId expected = {0x81, 0xFB, 0x74, 0x04, 0xA6, 0x70, 0x4E, 0x99};
  EXPECT_EQ(key->key_id, expected);

  // "RWSB+3QE" is valid Base64 but holds just 6 bytes. The "Ex" case has 2 + 40 = 42 bytes, the
  // full size of a minisign public key, so its tag alone is wrong.
  const std::pair<std::string, std::string> cases[] = {
      {b64("untrusted comment: only one line\n"), std::string(kBadEncoding)},
      {b64("c\nRWSB+3QE\n"), std::string(kBadEncoding)},
      {b64("c\n" + b64(std::string("Ex") + std::string(40, 'k')) + "\n"), std::string(kUnsupportedAlgorithm)},
      {b64("c\n\xc0\xaf\n"),
       "The public key text is not UTF-8 once Base64-decoded; it must be the Base64 contents of the "
       "minisign public key file"},
  };
  for (const auto& [text, message] : cases) {
    auto result = decode_public_key(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error(), message) << text;
  }
}

}  // namespace
}  // namespace corvane::crypto::minisign
