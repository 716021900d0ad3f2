#pragma once
// A real HTTP server on a loopback address for host tests: routes are set on
// `http` before start(); the server runs on its own thread until destroyed.
#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::testing {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string host = "127.0.0.1") : host_(std::move(host)) {}
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    http.stop();
    if (thread_.joinable()) thread_.join();
  }

  void start() {
    port_ = http.bind_to_any_port(host_);
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port on " + host_);
    // The socket already listens, so requests queue until the loop accepts them.
    thread_ = std::thread([this] { http.listen_after_bind(); });
    // stop() only ends a loop that has begun, so wait for it before returning.
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  httplib::Server http;

 private:
  std::string host_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace corvane::testing
