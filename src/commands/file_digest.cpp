/*
 * Hashes a file in blocks of 1 MiB, so memory use does not grow with its size, and compares hex
 * digests.
 */
#include "commands/file_digest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <span>
#include <vector>

#include "crypto/sha256.h"

namespace corvane::commands {

Result<std::string> file_sha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("The file cannot be read");
  crypto::Sha256 hasher;
  std::vector<std::uint8_t> block(1 << 20);
  while (in) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The last read usually falls short and ends the loop, so gcount gives the bytes that still
    // have to be hashed.
    hasher.update(std::span(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  // A read error ends the loop too; only eof shows that the whole file was hashed.
  if (!in.eof()) return fail("The file cannot be read");
  return crypto::to_hex(hasher.finish());
}

bool digest_matches(const std::string& computed_hex, const std::string& expected) {
  return computed_hex.size() == expected.size() &&
         std::equal(computed_hex.begin(), computed_hex.end(), expected.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace corvane::commands
