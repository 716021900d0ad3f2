#pragma once
// Real HTTP and HTTPS servers on a loopback address for host tests: routes
// are set on `http` (or `https`) before start(); the server runs on its own
// thread until destroyed.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::testing {

class LoopbackServer {
  // Declared first: `http` below refers to it.
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::string host_;
  int port_ = 0;
  std::thread thread_;

 public:
  explicit LoopbackServer(std::string host = "127.0.0.1")
      : LoopbackServer(std::make_unique<httplib::Server>(), "http", std::move(host)) {}
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  void start() {
    port_ = server_->bind_to_any_port(host_);
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port on " + host_);
    // The socket already listens, so requests queue until the loop accepts them.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a loop that has begun; a server stopped before that
    // would listen for ever and the destructor would never return.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string url(const std::string& path) const {
    return scheme_ + "://" + host_ + ":" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  httplib::Server& http = *server_;

 protected:
  LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme, std::string host)
      : server_(std::move(server)), scheme_(std::move(scheme)), host_(std::move(host)) {}
};

#ifdef CORVANE_TEST_SERVER_CERT
// HTTPS with a certificate signed by the build's test certificate authority
// (cmake/TestPki.cmake), which the HTTP client trusts in test builds; the
// untrusted variant presents a self-signed certificate instead. Test programs
// that the build gives those certificates have it.
class HttpsServer : public LoopbackServer {
 public:
  explicit HttpsServer(bool trusted = true) : LoopbackServer(make(trusted), "https", "127.0.0.1") {}

  httplib::Server& https = http;

 private:
  static std::unique_ptr<httplib::Server> make(bool trusted) {
    auto server =
        std::make_unique<httplib::SSLServer>(trusted ? CORVANE_TEST_SERVER_CERT : CORVANE_TEST_UNTRUSTED_CERT,
                                             trusted ? CORVANE_TEST_SERVER_KEY : CORVANE_TEST_UNTRUSTED_KEY);
    if (!server->is_valid()) throw std::runtime_error("cannot load the test server certificate");
    return server;
  }
};
#endif

}  // namespace corvane::testing
