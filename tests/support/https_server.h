#pragma once
// A real HTTPS server on 127.0.0.1 for host tests. Its certificate is signed
// by the build's test certificate authority (cmake/TestPki.cmake), which the
// HTTP client trusts in test builds; the untrusted variant presents a
// self-signed certificate instead.
#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::testing {

class HttpsServer {
 public:
  explicit HttpsServer(bool trusted = true)
      : https(trusted ? CORVANE_TEST_SERVER_CERT : CORVANE_TEST_UNTRUSTED_CERT,
              trusted ? CORVANE_TEST_SERVER_KEY : CORVANE_TEST_UNTRUSTED_KEY) {
    if (!https.is_valid()) throw std::runtime_error("cannot load the test server certificate");
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  ~HttpsServer() {
    https.stop();
    if (thread_.joinable()) thread_.join();
  }

  // Routes are set on `https` before start().
  void start() {
    port_ = https.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { https.listen_after_bind(); });
    // stop() only reaches a loop that already runs; a server stopped before
    // that would listen for ever and the destructor would never return.
    while (!https.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::SSLServer https;

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace corvane::testing
