// Serves GET /file: `size` bytes that form a program ("#!/bin/true" first, so
// starting it ends at once) followed by a repeated pseudo-random block. The
// bytes are generated as they are sent, so the server needs no file and little
// memory. Prints "<port> <sha256>" once it listens.
#include <httplib.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "crypto/sha256.h"

int main(int argc, char** argv) {
  const std::uint64_t size = argc > 1 ? std::stoull(argv[1]) : (1ull << 30);
  std::string block(1 << 20, '\0');
  std::mt19937_64 random(42);
  for (char& c : block) c = static_cast<char>(random());
  const std::string head = "#!/bin/true\n";
  block.replace(0, head.size(), head);

  corvane::crypto::Sha256 hasher;
  for (std::uint64_t sent = 0; sent < size;) {
    const std::uint64_t piece = std::min<std::uint64_t>(block.size(), size - sent);
    hasher.update({reinterpret_cast<const std::uint8_t*>(block.data()), piece});
    sent += piece;
  }
  const std::string digest = corvane::crypto::to_hex(hasher.finish());

  httplib::Server server;
  server.Get("/file", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size, "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               const size_t at = offset % block.size();
                               const size_t piece = std::min<size_t>(block.size() - at, length);
                               return sink.write(block.data() + at, piece);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::cout << port << ' ' << digest << std::endl;
  server.listen_after_bind();
}
