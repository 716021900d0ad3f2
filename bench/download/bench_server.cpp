// Serves GET /file: `size` bytes that form a program ("#!/bin/true" first, so
// starting it ends at once) followed by a repeated pseudo-random block. The
// bytes are generated as they are sent, so the server needs no file and little
// memory. Prints "<port> <sha256>" once it listens.
//
// GET /cut serves the same file but ends the connection after half of it
// (the launcher keeps that half to resume); GET /sent answers the body bytes
// both routes have sent so far, for the resumed case's "bytes transferred".
//
// With --hash-only it serves nothing: it times the launcher's SHA-256 over the
// same bytes in memory on one thread and prints the seconds, the floor under
// any download that checks the file as it arrives.
//
// With --write-only FILE it serves nothing either: it writes the same bytes to
// FILE in 16 KiB pieces (the size libcurl hands a download), flushes the file
// to the disk and prints the seconds: the floor under any download that must
// be on the disk when it ends.
#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "crypto/sha256.h"

namespace {

std::string file_block() {
  std::string block(1 << 20, '\0');
  std::mt19937_64 random(42);
  for (char& c : block) c = static_cast<char>(random());
  const std::string head = "#!/bin/true\n";
  block.replace(0, head.size(), head);
  return block;
}

std::string file_digest(const std::string& block, std::uint64_t size) {
  corvane::crypto::Sha256 hasher;
  for (std::uint64_t sent = 0; sent < size;) {
    const std::uint64_t piece = std::min<std::uint64_t>(block.size(), size - sent);
    hasher.update({reinterpret_cast<const std::uint8_t*>(block.data()), piece});
    sent += piece;
  }
  return corvane::crypto::to_hex(hasher.finish());
}

// Writes `size` bytes of the file to `path` and flushes it; the seconds taken.
double write_and_flush(const std::string& block, std::uint64_t size, const char* path) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  constexpr std::uint64_t kPiece = 16 * 1024;
  for (std::uint64_t written = 0; written < size;) {
    const std::uint64_t at = written % block.size();
    const std::uint64_t piece = std::min({kPiece, block.size() - at, size - written});
    const ssize_t n = ::write(fd, block.data() + at, piece);
    if (n <= 0) return ::close(fd), -1;
    written += static_cast<std::uint64_t>(n);
  }
  if (::fsync(fd) != 0) return ::close(fd), -1;
  ::close(fd);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool hash_only = argc > 1 && std::string_view(argv[1]) == "--hash-only";
  const bool write_only = argc > 2 && std::string_view(argv[1]) == "--write-only";
  const int size_arg = hash_only ? 2 : write_only ? 3 : 1;
  const std::uint64_t size = argc > size_arg ? std::stoull(argv[size_arg]) : (1ull << 30);
  const std::string block = file_block();
  if (write_only) {
    const double seconds = write_and_flush(block, size, argv[2]);
    if (seconds < 0) {
      std::cerr << "cannot write " << argv[2] << "\n";
      return 1;
    }
    std::cout << seconds << std::endl;
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  const std::string digest = file_digest(block, size);
  if (hash_only) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << took.count() << std::endl;
    return 0;
  }

  httplib::Server server;
  std::atomic<std::uint64_t> sent = 0;
  // Ranges are answered by the library (206 with Content-Range).
  const auto serve = [&](std::uint64_t cut) {
    return [&, cut](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          size, "application/octet-stream", [&, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= cut) return false;
            const size_t at = offset % block.size();
            const size_t piece = std::min<size_t>({block.size() - at, length, cut - offset});
            sent += piece;
            return sink.write(block.data() + at, piece);
          });
    };
  };
  server.Get("/file", serve(size));
  server.Get("/cut", serve(size / 2));
  server.Get("/sent", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(sent.load()), "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::cout << port << ' ' << digest << std::endl;
  server.listen_after_bind();
}
