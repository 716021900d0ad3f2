// The HTTP client against real servers on loopback addresses: streaming order,
// redirects and where the Authorization header may travel.
#include "net/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/raw_server.h"

namespace corvane::net {
namespace {

using corvane::testing::LoopbackServer;
using ::testing::HasSubstr;

// Runs the client's get() against servers inside the test process and compares what its handlers
// received, or the error text it returned, with what the server was told to send. Most tests go
// through fetch(), whose handlers store the heads and the body in a Collected. LoopbackServer
// tests register their routes, call start() and then ask for a URL. RawServer tests instead write
// raw bytes to the connection, for answers that break or strain HTTP. Route handlers run on server
// threads, so what they share with the test is guarded by a mutex or atomic.
struct Collected {
  std::vector<ResponseHead> heads;
  std::string body;
  // Set when a chunk arrives while no head is stored. The final contents alone could not show a
  // wrong order, since heads and body are kept apart.
  bool body_before_head = false;
};

// Both handlers accept everything, so a failed result comes from the transfer and not from them.
// They append to `out`, so each request needs a fresh Collected.
Result<void> fetch(const Request& request, Collected& out) {
  return get(
      request,
      [&](const ResponseHead& head) -> Result<void> {
        out.heads.push_back(head);
        return {};
      },
      [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        if (out.heads.empty()) out.body_before_head = true;
        out.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
      });
}

// Writes `body` in pieces with pauses, with or without a Content-Length.
void serve_slowly(httplib::Server& http, const std::string& path, std::string body, bool with_length) {
  // Captures the body by value because it runs while a response is being written, long after
  // serve_slowly() has returned.
  auto provider = [body, with_length](size_t offset, httplib::DataSink& sink) {
    // The minimum keeps the last piece inside the body: 1500 bytes leave as 400, 400, 400 and 300
    // from offsets 0, 400, 800 and 1200.
    const size_t piece = std::min<size_t>(body.size() - offset, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sink.write(body.data() + offset, piece);
    // Only a chunked response is ended by the provider; a sized one ends by length.
    if (!with_length && offset + piece == body.size()) sink.done();
    // True tells httplib to go on; false would drop the connection.
    return true;
  };
  http.Get(path, [=](const httplib::Request&, httplib::Response& res) {
    if (with_length) {
      res.set_content_provider(
          body.size(), "application/octet-stream",
          [=](size_t offset, size_t, httplib::DataSink& sink) { return provider(offset, sink); });
    } else {
      // Progress is counted here for the chunked case. The count sits behind a shared pointer
      // because the lambda's captures are const and the lambda may be copied; it is made anew per
      // request, so each response starts at 0.
      auto sent = std::make_shared<size_t>(0);
      res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
        // The provider must read the old count before the next line advances it, or the first 400
        // bytes would be skipped.
        bool more = provider(*sent, sink);
        *sent += std::min<size_t>(body.size() - *sent, 400);
        return more;
      });
    }
  });
}

TEST(HttpClient, DeliversHeadOnceThenTheWholeBody) {
  // 1500 is not a multiple of the 400-byte piece, so the short last piece is covered too.
  const std::string body(1500, 'x');
  for (bool with_length : {true, false}) {
    // A new server for each pass, so that "/file" has just the one handler, sized or chunked.
    LoopbackServer server;
    serve_slowly(server.http, "/file", body, with_length);
    server.start();
    Collected got;
    ASSERT_TRUE(fetch({server.url("/file"), {}}, got));
    ASSERT_EQ(got.heads.size(), 1u);
    EXPECT_EQ(got.heads[0].status, 200);
    // A chunked response announces no length, and the head must say so with an empty optional
    // rather than 0.
    EXPECT_EQ(got.heads[0].content_length, with_length ? std::optional<std::uint64_t>(1500) : std::nullopt);
    EXPECT_FALSE(got.body_before_head);
    EXPECT_EQ(got.body, body);
  }
}

// get() succeeds once the answer has come in whole, whatever its status. A caller has to look at
// the status in the head, or it would take the "no" of a 403 for the content it wanted.
TEST(HttpClient, ErrorStatusIsAResponseNotAFailure) {
  LoopbackServer server;
  server.http.Get("/denied", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content("no", "text/plain");
  });
  server.start();
  Collected got;
  ASSERT_TRUE(fetch({server.url("/denied"), {}}, got));
  ASSERT_EQ(got.heads.size(), 1u);
  EXPECT_EQ(got.heads[0].status, 403);
}

// Records the Authorization and Accept headers each server receives.
struct HeaderLog {
  // Three servers write to one log from their own threads.
  std::mutex mutex;
  std::vector<std::string> lines;
  void record(const std::string& who, const httplib::Request& req) {
    std::lock_guard lock(mutex);
    // A header that was not sent reads as an empty string, so a withheld credential shows up as
    // "auth=" followed directly by " accept=".
    lines.push_back(who + " auth=" + req.get_header_value("Authorization") +
                    " accept=" + req.get_header_value("Accept"));
  }
};

TEST(HttpClient, AuthorizationStaysWithTheFirstOrigin) {
  HeaderLog log;
  LoopbackServer origin;
  LoopbackServer other_port;
  // A second loopback address gives a different host without leaving the machine.
  LoopbackServer other_host("127.0.0.2");
  for (auto* s : {&other_port, &other_host}) {
    // `s` is captured by value: it is the loop variable, and the handler runs after the loop has
    // ended.
    s->http.Get("/final", [&log, s, &other_port](const httplib::Request& req, httplib::Response& res) {
      log.record(s == &other_port ? "other-port" : "other-host", req);
      res.set_content("done", "text/plain");
    });
    s->start();
  }
  origin.http.Get("/final", [&](const httplib::Request& req, httplib::Response& res) {
    log.record("origin", req);
    res.set_content("done", "text/plain");
  });
  origin.http.Get("/same",
                  [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
  origin.http.Get("/to-port", [&](const httplib::Request&, httplib::Response& res) {
    // The target URL is built when the request arrives, by which time the other server has
    // started. Only the port differs from the first origin, and that alone must drop the
    // credential.
    res.set_redirect(other_port.url("/final"), 302);
  });
  origin.http.Get("/to-host", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other_host.url("/final"), 307);
  });
  // Coming back to the first origin after a detour restores the credential.
  origin.http.Get("/detour", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other_host.url("/back"), 301);
  });
  // This stop does not log, so the detour case expects a single line, from the origin. It passes
  // only if the headers for each hop are chosen from the original request; a list trimmed at the
  // first foreign hop would arrive here without the credential.
  other_host.http.Get("/back", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(origin.url("/final"), 308);
  });
  origin.start();

  // The expected lines are compared whole, so Accept must survive each redirect even where
  // Authorization is dropped.
  const struct {
    const char* path;
    std::vector<std::string> expected;
  } cases[] = {
      {"/same", {"origin auth=Bearer t0k accept=application/json"}},
      {"/to-port", {"other-port auth= accept=application/json"}},
      {"/to-host", {"other-host auth= accept=application/json"}},
      {"/detour", {"origin auth=Bearer t0k accept=application/json"}},
  };
  for (const auto& c : cases) {
    // Taken without the lock because no request is running between two fetches: a handler records
    // its line before its answer is sent.
    log.lines.clear();
    Collected got;
    Request request{origin.url(c.path), {{"Authorization", "Bearer t0k"}, {"Accept", "application/json"}}};
    ASSERT_TRUE(fetch(request, got)) << c.path;
    EXPECT_EQ(got.body, "done") << c.path;
    // The redirect answers are followed inside get(); the head handler sees the final answer
    // alone.
    EXPECT_EQ(got.heads.size(), 1u) << c.path;
    EXPECT_EQ(log.lines, c.expected) << c.path;
  }
}

TEST(HttpClient, RedirectsOnlyToHttpAndOnlyTenTimes) {
  LoopbackServer server;
  server.http.Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  server.http.Get(
      "/ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  server.http.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) return res.set_content("end", "text/plain");
    res.set_redirect("/hop/" + std::to_string(n - 1));
  });
  server.start();

  for (const char* path : {"/file", "/ftp"}) {
    Collected got;
    auto result = fetch({server.url(path), {}}, got);
    ASSERT_FALSE(result) << path;
    EXPECT_THAT(result.error(), HasSubstr("not supported")) << path;
    // A refused redirect hands on nothing, not even the head of the redirect answer.
    EXPECT_TRUE(got.heads.empty());
    EXPECT_TRUE(got.body.empty());
  }
  Collected ten;
  // /hop/10 needs exactly ten redirects to reach /hop/0, which is still allowed. From /hop/11 the
  // tenth redirect leads to /hop/1, whose own redirect would be the eleventh and is refused.
  ASSERT_TRUE(fetch({server.url("/hop/10"), {}}, ten));
  EXPECT_EQ(ten.body, "end");
  Collected eleven;
  auto too_many = fetch({server.url("/hop/11"), {}}, eleven);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), "Maximum (10) redirects followed");
}

// Handlers that take every head and every chunk.
Result<void> any_head(const ResponseHead&) { return {}; }
Result<void> any_chunk(std::span<const std::uint8_t>) { return {}; }

TEST(HttpClient, ACutTransferFailsAfterHandingOnTheBytesThatCame) {
  LoopbackServer server;
  server.http.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    // Announces 1000 bytes, so the client can tell a cut connection from a finished body.
    res.set_content_provider(1000, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // drops the connection after 500 of 1000 bytes
                               sink.write(std::string(500, 'a').data(), 500);
                               return true;
                             });
  });
  server.start();
  Collected cut;
  auto partial = fetch({server.url("/cut"), {}}, cut);
  ASSERT_FALSE(partial);
  // 1000 announced less 500 received leaves 500.
  EXPECT_THAT(partial.error(), HasSubstr("500 bytes remaining"));
  // The chunk handler gets bytes before the failure is known, so what it has stored counts as
  // complete only once get() returns success.
  EXPECT_EQ(cut.body.size(), 500u);
}

TEST(HttpClient, ARefusedConnectionFailsInOneLineNamingTheAddress) {
  // Relies on nothing listening on port 1 of the loopback address.
  auto refused = get({"http://127.0.0.1:1/", {}}, any_head, any_chunk);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("127.0.0.1 port 1"));
  EXPECT_EQ(refused.error().find('\n'), std::string::npos);
}

TEST(HttpClient, AnAddressThatIsNoUrlFails) { EXPECT_FALSE(get({"not a url", {}}, any_head, any_chunk)); }

// An ok server that counts the requests it gets.
class CountingServer {
 public:
  CountingServer() {
    // The handler captures `this` and touches `requests`. Both members are built before the
    // constructor's body runs, so they exist when start() lets requests in.
    server.http.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("abc", "text/plain");
    });
    server.start();
  }
  LoopbackServer server;
  // Raised on a server thread and read by the test, hence atomic.
  std::atomic<int> requests = 0;
};

TEST(HttpClient, AHeaderValueThatWouldSplitTheRequestIsRefusedAndNothingIsSent) {
  CountingServer ok;
  // The last value passes its length, since a plain literal would end at the NUL and become the
  // valid value "t".
  for (const std::string& value :
       {std::string("t\r\nX-Injected: 1"), std::string("t\n"), std::string("t\0x", 3)}) {
    auto injected = get({ok.server.url("/ok"), {{"Authorization", "Bearer " + value}}}, any_head, any_chunk);
    // The error names the header but leaves out its value, which keeps the token out of the
    // message.
    EXPECT_EQ(injected, Result<void>(fail("Invalid value for the Authorization header")));
  }
  EXPECT_EQ(ok.requests, 0) << "nothing is sent with a header that would split";
}

TEST(HttpClient, AHandlerFailureEndsTheTransferWithTheHandlersText) {
  CountingServer ok;
  int chunks = 0;
  auto head_refused = get(
      {ok.server.url("/ok"), {}}, [](const ResponseHead&) -> Result<void> { return fail("stop at head"); },
      [&](std::span<const std::uint8_t>) -> Result<void> {
        ++chunks;
        return {};
      });
  EXPECT_EQ(head_refused, Result<void>(fail("stop at head")));
  // Once the head handler fails, no chunk may follow, and its text comes back unchanged.
  EXPECT_EQ(chunks, 0);

  auto chunk_refused = get({ok.server.url("/ok"), {}}, any_head,
                           [](std::span<const std::uint8_t>) -> Result<void> { return fail("disk full"); });
  EXPECT_EQ(chunk_refused, Result<void>(fail("disk full")));
}

// Servers that stop sending, never stop, or send more than they said: every
// transfer ends, with a text that says why.
TEST(HttpClient, HostileServersEndTheTransferWithAClearError) {
  using corvane::testing::RawServer;
  // Promises 1000 bytes and carries none. Scripts below capture it by reference, so it has to
  // outlive the servers that run them.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  const struct {
    const char* what;
    RawServer::Script script;
    std::string error;
  } cases[] = {
      {"silent after the request", [](RawServer::Connection& c) { c.hold(); },
       "The server sent no data for 1 second"},
      {"stall after the head",
       [&](RawServer::Connection& c) {
         c.send(head);
         c.hold();
       },
       "The server sent no data for 1 second"},
      {"stall mid-body",
       [&](RawServer::Connection& c) {
         c.send(head + std::string(300, 'x'));
         c.hold();
       },
       "The server sent no data for 1 second"},
      {"endless chunked body",
       [](RawServer::Connection& c) {
         c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
         // Chunk sizes are hexadecimal: "1000" is 4096 bytes. Sixteen chunks fill the 65536-byte
         // cap exactly and the seventeenth goes over it.
         const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
         // Ends when the server is stopping or a send fails; otherwise the script would never
         // return.
         while (!c.stopping() && c.send(chunk)) {
         }
       },
       "The server sent more than the allowed 65536 bytes"},
      {"announced length over the cap",
       [](RawServer::Connection& c) {
         // One byte over the cap, with no body behind it. The refusal has to come from the
         // announced length, because waiting for data would end in the stall error instead.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n");
         c.hold();
       },
       "The server sent more than the allowed 65536 bytes"},
      {"body longer than its length",
       [](RawServer::Connection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more");
       },
       "The server sent more data than it announced"},
      {"endless chunked redirect body",
       [](RawServer::Connection& c) {
         // The body of a redirect is not handed to the chunk handler, yet it counts against the
         // cap. Without that, the client would read it forever and never get to /next.
         c.send("HTTP/1.1 302 Found\r\nLocation: /next\r\nTransfer-Encoding: chunked\r\n\r\n");
         const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
         while (!c.stopping() && c.send(chunk)) {
         }
       },
       "The server sent more than the allowed 65536 bytes"},
      {"length beyond any file",
       [](RawServer::Connection& c) {
         // The largest unsigned 64-bit number. The answer expected is an invalid length, not the
         // message for exceeding the cap.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n0123456789");
       },
       "The server sent an invalid Content-Length"},
  };
  for (const auto& c : cases) {
    RawServer server(c.script);
    Request request{server.url(), {}};
    // Short limits keep the test quick, and they appear in the expected texts as "1 second" and
    // "65536 bytes".
    request.limits.stall = std::chrono::seconds(1);
    request.limits.max_body_bytes = 64 * 1024;
    Collected out;
    auto result = fetch(request, out);
    EXPECT_EQ(result, Result<void>(fail(c.error))) << c.what;
    // Holds for failed transfers too: the handler is never given more than the cap.
    EXPECT_LE(out.body.size(), 64u * 1024) << c.what;
  }

  // Kept out of the table because it needs fill_queue() before the request and tests the connect
  // limit, which has its own error text, rather than the stall limit.
  RawServer unanswered([](RawServer::Connection&) {}, false);
  unanswered.fill_queue();
  Request request{unanswered.url(), {}};
  request.limits.connect = std::chrono::seconds(1);
  Collected out;
  EXPECT_EQ(fetch(request, out), Result<void>(fail("The server could not be reached within 1 second")));
}

// A handler that holds a chunk (a download paced by its speed limit) keeps
// the server waiting; the time it took is not the server's stall.
TEST(HttpClient, TimeAHandlerHoldsAChunkIsNoStall) {
  using corvane::testing::RawServer;
  RawServer server([](RawServer::Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 600\r\n\r\n" + std::string(300, 'a'));
    // The rest comes half a second after the handler let go of the first part.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    c.send(std::string(300, 'b'));
  });
  Request request{server.url(), {}};
  request.limits.stall = std::chrono::seconds(1);
  std::string body;
  const auto got = get(
      request, [](const ResponseHead&) -> Result<void> { return {}; },
      [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        // Waits on the first chunk only. That chunk comes at about 0 s, is released at 1.5 s, and
        // the rest is sent at 2 s. Counted from the last data the silence is 2 s, over the 1 s
        // limit; counted from the release it is 0.5 s, within it.
        if (body.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
      });
  // The error is read only if the check fails, so a successful result is never asked for one.
  EXPECT_TRUE(got) << got.error();
  EXPECT_EQ(body.size(), 600u);
}

// RFC 9112: a chunked body ends by its framing; a Content-Length beside it
// is not the body's length, and the head reports no length.
TEST(HttpClient, ChunkedFramingOutranksAContentLength) {
  corvane::testing::RawServer server([](corvane::testing::RawServer::Connection& c) {
    // The chunks hold 5 and 6 bytes, 11 in all. A client that believed the Content-Length of 3
    // would stop at "hel".
    c.send(
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  });
  Collected out;
  ASSERT_EQ(fetch({server.url(), {}}, out), Result<void>{});
  EXPECT_EQ(out.body, "hello world");
  ASSERT_EQ(out.heads.size(), 1u);
  EXPECT_EQ(out.heads[0].content_length, std::nullopt);
}

TEST(HttpClient, AnExceptionInAHandlerEndsTheTransferAsAnError) {
  LoopbackServer server;
  server.http.Get(
      "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("abc", "text/plain"); });
  server.start();
  // An exception must not leave get(): running out of memory has a fixed text, while a
  // runtime_error is reported with its own message after a common prefix.
  auto out_of_memory = get(
      {server.url("/ok"), {}}, [](const ResponseHead&) -> Result<void> { return {}; },
      [](std::span<const std::uint8_t>) -> Result<void> { throw std::bad_alloc(); });
  EXPECT_EQ(out_of_memory, Result<void>(fail("Not enough memory for the transfer")));
  auto thrown_at_head = get(
      {server.url("/ok"), {}},
      [](const ResponseHead&) -> Result<void> { throw std::runtime_error("bad head"); },
      [](std::span<const std::uint8_t>) -> Result<void> { return {}; });
  EXPECT_EQ(thrown_at_head, Result<void>(fail("The transfer failed: bad head")));
}

}  // namespace
}  // namespace corvane::net
