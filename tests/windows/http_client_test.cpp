// The WinHTTP client against real HTTP servers on loopback.
#include <httplib.h>
// httplib.h brings winsock2.h, which must precede windows.h.
#include <gtest/gtest.h>

#include <thread>

#include "net/http_client.h"
#include "net/status_text.h"

using namespace corvane;

namespace {

// A loopback server on a free port, running on its own thread.
class Server {
 public:
  // Binding happens before the thread starts, so port_ is known by the time url() can be called.
  // The constructor returns only once the server is running, and a test can fetch at once.
  Server() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // stop() makes the listening call return; without it join() would wait forever. The join has to
  // come before the members go, since the thread uses server_ through this.
  ~Server() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& routes() { return server_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// What one fetch left behind. heads counts the calls of the head handler, so a test can tell a
// response that was never reported (0) from one reported once.
struct Fetched {
  Result<void> result;
  net::ResponseHead head;
  int heads = 0;
  std::string body;
  std::size_t chunks = 0;
};

// Both handlers always succeed, so a failed result comes from the client itself and not from a
// callback. The body is joined from its chunks in the order they arrive.
Fetched fetch(const std::string& url, std::vector<net::Header> headers = {}) {
  Fetched f;
  f.result = net::get(
      {url, std::move(headers)},
      [&](const net::ResponseHead& head) -> Result<void> {
        f.head = head;
        ++f.heads;
        return {};
      },
      [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        f.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        ++f.chunks;
        return {};
      });
  return f;
}

}  // namespace

TEST(HttpClient, StreamsTheBodyAndReportsTheHead) {
  Server server;
  const std::string payload(300000, 'p');
  server.routes().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/octet-stream");
  });
  server.routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    // Called again until done(): offsets 0, 100000 and 200000 each send 100000 bytes, and offset
    // 300000 ends the body.
    res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
      if (offset < payload.size())
        sink.write(payload.data() + offset, 100000);
      else
        sink.done();
      return true;
    });
  });
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });

  const auto sized = fetch(server.url("/sized"));
  ASSERT_TRUE(sized.result) << sized.result.error();
  EXPECT_EQ(sized.heads, 1);
  EXPECT_EQ(sized.head.status, 200);
  EXPECT_EQ(sized.head.content_length, payload.size());
  EXPECT_EQ(sized.body, payload);
  // How the body is split is up to the transfer, so only a lower bound is checked.
  EXPECT_GE(sized.chunks, 1u);

  const auto chunked = fetch(server.url("/chunked"));
  ASSERT_TRUE(chunked.result) << chunked.result.error();
  // A chunked response carries no Content-Length, so the head must leave the length unset instead
  // of reporting zero.
  EXPECT_FALSE(chunked.head.content_length);
  EXPECT_EQ(chunked.body, payload);

  const auto missing = fetch(server.url("/missing"));
  // An HTTP error status still counts as a completed transfer; callers have to look at head.status
  // themselves.
  ASSERT_TRUE(missing.result);
  EXPECT_EQ(missing.head.status, 404);
  EXPECT_EQ(net::status_text(404), "404 Not Found");
  EXPECT_EQ(net::status_text(503), "503 Service Unavailable");
  EXPECT_EQ(net::status_text(599), "599 <unknown status code>");
}

TEST(HttpClient, AuthorizationStaysWithItsOrigin) {
  Server first, second;
  std::vector<std::string> seen;
  auto record = [&](const std::string& where) {
    // where is copied because the handler outlives this call; seen is shared by reference so both
    // servers add to one list.
    return [&seen, where](const httplib::Request& req, httplib::Response& res) {
      seen.push_back(where + ":" + req.get_header_value("Authorization"));
      res.set_content("done", "text/plain");
    };
  };
  first.routes().Get(
      "/same", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final", 302); });
  first.routes().Get("/final", record("first"));
  first.routes().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(second.url("/final"), 307);
  });
  second.routes().Get("/final", record("second"));

  const std::vector<net::Header> auth{{"Authorization", "Bearer secret"}};
  ASSERT_TRUE(fetch(first.url("/same"), auth).result);
  const auto away = fetch(first.url("/away"), auth);
  ASSERT_TRUE(away.result) << away.result.error();
  EXPECT_EQ(away.body, "done");
  // The header survives the redirect within the first server and is dropped on the way to the
  // second, where the missing header reads as an empty string.
  EXPECT_EQ(seen, (std::vector<std::string>{"first:Bearer secret", "second:"}));
}

TEST(HttpClient, RefusesBadRedirectsAndUnreachableServers) {
  Server server;
  server.routes().Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///C:/windows/win.ini", 302);
  });
  server.routes().Get(
      "/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });

  const auto file = fetch(server.url("/file"));
  ASSERT_FALSE(file.result);
  // The redirect response itself is not reported either: the head handler never ran.
  EXPECT_EQ(file.heads, 0);
  const auto loop = fetch(server.url("/loop"));
  ASSERT_FALSE(loop.result);
  EXPECT_EQ(loop.result.error(), "Maximum (10) redirects followed");

  // A port nobody listens on: the server is gone once its object is.
  std::string closed;
  {
    // The inner block ends the server but keeps its URL, which gives a port that was just
    // released.
    Server gone;
    closed = gone.url("/x");
  }
  const auto refused = fetch(closed);
  ASSERT_FALSE(refused.result);
  // The error names the URL that could not be reached, so a message shown on its own still tells
  // where the request went.
  EXPECT_NE(refused.result.error().find(closed), std::string::npos) << refused.result.error();
  EXPECT_FALSE(fetch("ftp://127.0.0.1/x").result);

  // A header value with a line break would smuggle in a header of its own.
  const auto smuggled = fetch(server.url("/file"), {{"Authorization", "Bearer t\r\nX-Extra: 1"}});
  ASSERT_FALSE(smuggled.result);
  // /file would also fail through its redirect, so the exact text is what shows that the header
  // value was the reason.
  EXPECT_EQ(smuggled.result.error(), "Invalid value for the Authorization header");
  EXPECT_EQ(smuggled.heads, 0);
}

// An error returned by the head handler ends the transfer before any of the 1000 body bytes reach
// the chunk handler, and get() hands back that same error text.
TEST(HttpClient, HandlerErrorsStopTheTransfer) {
  Server server;
  server.routes().Get("/data", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1000, 'd'), "application/octet-stream");
  });
  int chunks = 0;
  const auto result = net::get(
      {server.url("/data"), {}},
      [](const net::ResponseHead&) -> Result<void> { return fail("stop at head"); },
      [&](std::span<const std::uint8_t>) -> Result<void> {
        ++chunks;
        return {};
      });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "stop at head");
  EXPECT_EQ(chunks, 0);
}
