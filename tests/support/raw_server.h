#pragma once
// A loopback TCP server that answers every connection with a script of its
// own: raw bytes, pauses and a close at a chosen moment. Stands in for
// servers that misbehave in ways a real HTTP library would not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::testing {

class RawServer {
 public:
  // What a connection is told to do once its request has arrived.
  class Connection {
   public:
    Connection(int fd, const std::atomic<bool>& stopping, std::string request = {})
        : fd_(fd), stopping_(stopping), request_(std::move(request)) {}
    // The request's head, up to and with its empty line.
    const std::string& request() const { return request_; }
    // False once the client has gone.
    bool send(std::string_view bytes) {
      while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
      }
      return true;
    }
    // Sends nothing until the client closes or the server stops.
    void hold() {
      while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
          char byte;
          if (::recv(fd_, &byte, 1, MSG_PEEK) <= 0) return;
        }
      }
    }
    bool stopping() const { return stopping_; }

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
    std::string request_;
  };
  using Script = std::function<void(Connection&)>;

  // `backlog` 0 with no accepting lets a test fill the queue (see fill_queue()).
  explicit RawServer(Script script, bool accept = true) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, accept ? 16 : 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    if (accept) accepter_ = std::thread([this] { accept_loop(); });
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  ~RawServer() {
    stopping_ = true;
    if (accepter_.joinable()) accepter_.join();
    for (auto& worker : workers_) worker.join();
    for (int fd : queued_) ::close(fd);
    ::close(listener_);
  }

  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // For a server that does not accept: connects until the queue is full, so
  // that the next connection attempt waits without an answer.
  void fill_queue() {
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(port_));
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      queued_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      workers_.emplace_back([this, fd] {
        // The request ends at its empty line; scripts may read its head.
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
          const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
          if (got <= 0) break;
          request.append(buffer, static_cast<size_t>(got));
        }
        Connection connection(fd, stopping_, request);
        script_(connection);
        ::close(fd);
      });
    }
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread accepter_;
  std::vector<std::thread> workers_;
  std::vector<int> queued_;
};

}  // namespace corvane::testing
