// Fetches an update and checks its signature through the updater's own code:
// download_update (the body held in memory, each piece hashed as it lands),
// then the signature check. Used by bench/verify/run beside
// `curl -o FILE URL && minisign -Vm FILE` against the same server.
//   fetch_verify_bench <url> <signature file> <public key file>
// Prints the milliseconds the check took after the last byte had arrived.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/minisign.h"
#include "update/download.h"

namespace {
std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <url> <signature file> <public key file>\n", argv[0]);
    return 2;
  }
  const std::string signature = corvane::crypto::base64_encode(read_file(argv[2]));
  const std::string key = corvane::crypto::base64_encode(read_file(argv[3]));

  auto downloaded = corvane::update::download_update(argv[1], "corvane-updater/bench", {});
  if (!downloaded) {
    std::fprintf(stderr, "%s\n", downloaded.error().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  auto result =
      corvane::crypto::minisign::verify_base64(key, signature, downloaded->bytes, downloaded->blake2b512);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  std::printf("%.2f\n", took.count());
  return 0;
}
