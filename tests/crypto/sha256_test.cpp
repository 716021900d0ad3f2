/*
 * Checks SHA-256 against well-known digests, feeding each input whole and then in pieces, as the
 * split must not change the result.
 */
#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::crypto {
namespace {

// The span borrows the string's bytes, so the string must outlive it.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256, KnownDigestsWholeOrInPieces) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [input, expected] : cases) {
    Sha256 whole;
    whole.update(bytes(input));
    EXPECT_EQ(to_hex(whole.finish()), expected) << input;

    Sha256 pieces;
    // The 56-character input goes in as eight pieces of 7. The empty input makes no update call
    // here, so finish alone must give its digest.
    for (size_t i = 0; i < input.size(); i += 7) pieces.update(bytes(input.substr(i, 7)));
    EXPECT_EQ(to_hex(pieces.finish()), expected) << input;
  }
}

}  // namespace
}  // namespace corvane::crypto
