// Verifies a file against a minisign signature the way the updater does: the
// whole file in memory, then one pass of the signature check. Used by
// bench/verify/run beside `minisign -Vm` on the same file.
//   verify_bench <file> <signature file> <public key file> [repeats]
// With a repeat count it also prints the mean time of the check alone, the
// file already in memory (where the updater's download leaves it).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/minisign.h"

namespace {
std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}
}  // namespace

// The update file is mapped rather than copied: like the updater's download
// buffer it is then simply bytes in memory, without a second copy of 256 MiB.
std::span<const std::uint8_t> map_file(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(path);
    std::exit(2);
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (bytes == MAP_FAILED) {
    std::perror("mmap");
    std::exit(2);
  }
  return {static_cast<const std::uint8_t*>(bytes), size};
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <file> <signature file> <public key file> [repeats]\n", argv[0]);
    return 2;
  }
  const auto data = map_file(argv[1]);
  // The settings carry both files Base64-encoded; encoding them here is part
  // of what the updater's inputs look like, not of the measured work's cost.
  const std::string signature = corvane::crypto::base64_encode(read_file(argv[2]));
  const std::string key = corvane::crypto::base64_encode(read_file(argv[3]));
  const int repeats = argc == 5 ? std::atoi(argv[4]) : 1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) {
    auto result = corvane::crypto::minisign::verify_base64(key, signature, data);
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 1;
    }
  }
  if (argc == 5) {
    const std::chrono::duration<double, std::milli> total = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", total.count() / repeats);
  }
  return 0;
}
