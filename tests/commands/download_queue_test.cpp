// The download queue and ledger through the command table, as the page uses
// them: one download at a time in the order of the calls, places in line,
// a refused second call for the same app, and download-ended before each reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "commands/download_fixture.h"
#include "commands/own_commands.h"

namespace corvane::commands {
namespace {

using namespace corvane::testing;

class Commands {
 public:
  explicit Commands(RecordingSink& sink)
      : table_(own_commands(std::shared_ptr<EventSink>(&sink, [](EventSink*) {}))), sink_(sink) {}

  Result<Json> now(std::string_view name, const Json& args) { return answer_of(table_, name, args); }
  Json state(const char* slug) {
    const auto got = now("download_state", Json{{"slug", slug}});
    return got ? *got : Json(got.error());
  }
  // A download call; its reply comes with the events that had been emitted
  // when it came.
  struct Reply {
    Result<Json> value;
    std::vector<std::pair<std::string, Json>> events_before;
  };
  std::future<Reply> download(const std::string& slug, const std::string& url, const std::string& sha256) {
    auto promise = std::make_shared<std::promise<Reply>>();
    run_command(
        *find_command(table_, "download_and_run"),
        Json{{"slug", slug}, {"url", url}, {"token", "t"}, {"sha256", sha256}, {"fileName", "app.sh"}},
        [promise, this](Result<Json> r) {
          promise->set_value({std::move(r), sink_.events()});
        });
    return promise->get_future();
  }

 private:
  CommandTable table_;
  RecordingSink& sink_;
};

// Waits (boundedly) until `event` with this payload has been emitted.
bool emitted(RecordingSink& sink, std::string_view event, const Json& payload) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto events = sink.events();
    if (std::ranges::any_of(events, [&](const auto& e) { return e.first == event && e.second == payload; }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The events of one app, each with its name first under "event".
std::vector<Json> events_of(const std::vector<std::pair<std::string, Json>>& events, std::string_view slug) {
  std::vector<Json> out;
  for (const auto& [name, payload] : events) {
    if (payload.value("slug", "") != slug) continue;
    Json entry{{"event", name}};
    for (const auto& [key, value] : payload.items()) entry[key] = value;
    out.push_back(entry);
  }
  return out;
}

// Notes when each download-progress event came and how many bytes it counted.
class TimedSink final : public RecordingSink {
 public:
  using Clock = std::chrono::steady_clock;
  void emit(std::string_view event, const Json& payload) override {
    if (event == kDownloadProgressEvent) {
      std::lock_guard lock(mutex_);
      progress_.emplace_back(Clock::now(), payload.at("downloaded").get<std::uint64_t>());
    }
    RecordingSink::emit(event, payload);
  }
  // Bytes per second between the first and the last progress event.
  double rate() {
    std::lock_guard lock(mutex_);
    if (progress_.size() < 2) return 0;
    const double seconds =
        std::chrono::duration<double>(progress_.back().first - progress_.front().first).count();
    return static_cast<double>(progress_.back().second - progress_.front().second) / seconds;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<Clock::time_point, std::uint64_t>> progress_;
};

Commands::Reply settled(std::future<Commands::Reply>& reply) {
  if (reply.wait_for(std::chrono::seconds(15)) != std::future_status::ready)
    return {fail("no reply in time"), {}};
  return reply.get();
}

// Three apps in line: alpha runs and stops after half of its bytes until
// `rest` opens (its digest is wrong, so it then fails); beta and gamma wait.
class DownloadQueueLine : public ::testing::Test {
 protected:
  DownloadQueueLine() {
    server_.http.Get(R"(/r/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string slug = req.matches[1];
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(slug);
        most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
      }
      res.set_content_provider(
          body_.size(), "application/octet-stream",
          [this, slug](size_t offset, size_t, httplib::DataSink& out) {
            // The first app sends half and waits.
            if (slug == "alpha" && offset > 0 && !rest_.wait()) return false;
            const size_t size = slug == "alpha" && offset == 0 ? 500 : body_.size() - offset;
            out.write(body_.data() + offset, size);
            return true;
          },
          [this](bool) {
            std::lock_guard lock(mutex_);
            --in_flight_;
          });
    });
    server_.start();
  }

  // Every call is answered before the server and the table go.
  ~DownloadQueueLine() override {
    rest_.open();
    for (auto* reply : {&alpha_, &beta_, &gamma_})
      if (reply->valid()) (void)settled(*reply);
  }

  std::string url(const char* slug) { return server_.url(std::string("/r/") + slug); }

  // alpha runs, at half; beta and gamma wait in line, places 1 and 2.
  void start_line() {
    alpha_ = commands_.download("alpha", url("alpha"), std::string(64, '0'));
    ASSERT_TRUE(emitted(sink_, "download-progress",
                        Json{{"slug", "alpha"}, {"pct", 50}, {"downloaded", 500}, {"total", 1000}}));
    beta_ = commands_.download("beta", url("beta"), sha256_hex(body_));
    ASSERT_TRUE(emitted(sink_, "download-queued", Json{{"slug", "beta"}, {"position", 1}}));
    gamma_ = commands_.download("gamma", url("gamma"), sha256_hex(body_));
    ASSERT_TRUE(emitted(sink_, "download-queued", Json{{"slug", "gamma"}, {"position", 2}}));
  }

  // Pauses beta and returns its reply, once gamma has moved up.
  Commands::Reply pause_beta() {
    EXPECT_EQ(commands_.now("pause_download", Json{{"slug", "beta"}}), Result<Json>(Json(true)));
    auto paused = settled(beta_);
    EXPECT_TRUE(emitted(sink_, "download-queued", Json{{"slug", "gamma"}, {"position", 1}}));
    return paused;
  }

  // Lets alpha go on (to its failure) and returns alpha's and gamma's replies.
  std::pair<Commands::Reply, Commands::Reply> finish() {
    rest_.open();
    auto failed = settled(alpha_);
    auto done = settled(gamma_);
    return {std::move(failed), std::move(done)};
  }

  static constexpr const char* kMismatch = "Checksum mismatch \u2014 download corrupted";

  TempHome home_;
  LoopbackServer server_;
  RecordingSink sink_;
  Gate rest_;
  const std::string body_ = marker_program(1000);
  std::mutex mutex_;
  std::vector<std::string> requests_;
  int in_flight_ = 0;
  int most_in_flight_ = 0;
  Commands commands_{sink_};
  std::future<Commands::Reply> alpha_, beta_, gamma_;
};

TEST_F(DownloadQueueLine, CallsWaitInLineWithTheirPlaceBehindTheOneThatRuns) {
  ASSERT_NO_FATAL_FAILURE(start_line());
  EXPECT_EQ(commands_.state("alpha"),
            (Json{{"state", "running"}, {"pct", 50}, {"downloaded", 500}, {"total", 1000}}));
  EXPECT_EQ(commands_.state("gamma"), (Json{{"state", "queued"}, {"position", 2}}));
}

TEST_F(DownloadQueueLine, ASecondCallForAnAppThatRunsOrWaitsIsRefusedAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(start_line());
  for (const char* slug : {"alpha", "gamma"}) {
    auto again = commands_.download(slug, url(slug), sha256_hex(body_));
    const auto refused = settled(again);
    EXPECT_FALSE(refused.value) << slug;
  }
  EXPECT_EQ(commands_.state("alpha"),
            (Json{{"state", "running"}, {"pct", 50}, {"downloaded", 500}, {"total", 1000}}));
  EXPECT_EQ(commands_.state("gamma"), (Json{{"state", "queued"}, {"position", 2}}));

  // The refused second call for gamma sent no download-ended: the page would
  // take it for the end of the waiting one.
  const auto [failed, done] = finish();
  ASSERT_TRUE(done.value) << done.value.error();
  const auto gamma_events = events_of(done.events_before, "gamma");
  ASSERT_FALSE(gamma_events.empty());
  EXPECT_EQ(std::ranges::count_if(gamma_events, [](const Json& e) { return e["event"] == "download-ended"; }),
            1);
  EXPECT_EQ(gamma_events.back()["event"], "download-ended");
}

TEST_F(DownloadQueueLine, APausedCallLeavesTheLineAndTheOneBehindMovesUp) {
  ASSERT_NO_FATAL_FAILURE(start_line());
  const auto paused = pause_beta();
  EXPECT_EQ(paused.value, Result<Json>(fail("Download paused")));
  EXPECT_EQ(commands_.state("beta"), (Json{{"state", "paused"}}));
  EXPECT_EQ(events_of(paused.events_before, "beta").back(),
            (Json{{"event", "download-ended"}, {"slug", "beta"}, {"outcome", "paused"}}));
}

TEST_F(DownloadQueueLine, AFailureStopsNoneBehindItAndTheyRunOnlyThenOneAtATime) {
  ASSERT_NO_FATAL_FAILURE(start_line());
  (void)pause_beta();  // beta's own part is the test above
  const auto [failed, done] = finish();
  EXPECT_EQ(failed.value, Result<Json>(fail(kMismatch)));
  ASSERT_TRUE(done.value) << done.value.error();
  const std::string path = done.value->get<std::string>();
  EXPECT_EQ(commands_.state("alpha"), (Json{{"state", "failed"}, {"error", kMismatch}}));
  EXPECT_EQ(commands_.state("gamma"), (Json{{"state", "done"}, {"path", path}}));
  EXPECT_EQ(most_in_flight_, 1);
  EXPECT_EQ(requests_, (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_TRUE(appears_within_seconds(home_.apps() / "gamma" / "app.sh.ran", 5));
}

TEST_F(DownloadQueueLine, EachReplyComesAfterItsEventsWithDownloadEndedLast) {
  ASSERT_NO_FATAL_FAILURE(start_line());
  (void)pause_beta();
  const auto [failed, done] = finish();
  ASSERT_TRUE(done.value) << done.value.error();
  const std::string path = done.value->get<std::string>();

  // gamma's places, the progress that takes it out of the line, its chunks,
  // and one download-ended last.
  const auto gamma_events = events_of(done.events_before, "gamma");
  ASSERT_GE(gamma_events.size(), 4u);
  EXPECT_EQ(gamma_events[0], (Json{{"event", "download-queued"}, {"slug", "gamma"}, {"position", 2}}));
  EXPECT_EQ(gamma_events[1], (Json{{"event", "download-queued"}, {"slug", "gamma"}, {"position", 1}}));
  EXPECT_EQ(
      gamma_events[2],
      (Json{{"event", "download-progress"}, {"slug", "gamma"}, {"pct", 0}, {"downloaded", 0}, {"total", 0}}));
  EXPECT_EQ(gamma_events.back(),
            (Json{{"event", "download-ended"}, {"slug", "gamma"}, {"outcome", "done"}, {"path", path}}));
  for (size_t i = 3; i + 1 < gamma_events.size(); ++i)
    EXPECT_EQ(gamma_events[i]["event"], "download-progress");
  EXPECT_EQ(
      events_of(failed.events_before, "alpha").back(),
      (Json{{"event", "download-ended"}, {"slug", "alpha"}, {"outcome", "failed"}, {"error", kMismatch}}));
}

// set_download_limit paces the running download at once and every later one:
// over a few seconds a limited download keeps within a tenth of the limit,
// and lifting the limit lets the rest come at once.
TEST(DownloadQueue, TheSpeedLimitHoldsAndChangesAtOnce) {
  TempHome home;
  LoopbackServer server;
  constexpr std::uint64_t kLimit = 256 * 1024;
  const std::string body = marker_program(3 * kLimit);
  server.http.Get("/r/app", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.start();
  const Result<Json> done(Json(nullptr));

  TimedSink timed;
  Commands paced(timed);
  ASSERT_EQ(paced.now("set_download_limit", Json{{"bytesPerSecond", kLimit}}), done);
  auto limited = paced.download("paced", server.url("/r/app"), sha256_hex(body));
  const auto reply = settled(limited);
  ASSERT_TRUE(reply.value) << reply.value.error();
  EXPECT_NEAR(timed.rate(), static_cast<double>(kLimit), 0.1 * kLimit);

  // At 8 KiB/s this would take over a minute and a half; lifted, it ends at once.
  RecordingSink sink;
  Commands lifted(sink);
  ASSERT_EQ(lifted.now("set_download_limit", Json{{"bytesPerSecond", std::uint64_t{8 * 1024}}}), done);
  auto running = lifted.download("lifted", server.url("/r/app"), sha256_hex(body));
  ASSERT_TRUE(emitted(sink, "download-progress",
                      Json{{"slug", "lifted"}, {"pct", 1}, {"downloaded", 8192}, {"total", body.size()}}));
  const auto changed = std::chrono::steady_clock::now();
  ASSERT_EQ(lifted.now("set_download_limit", Json{{"bytesPerSecond", std::uint64_t{0}}}), done);
  ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(running.get().value);
  EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::seconds(2));
}

}  // namespace
}  // namespace corvane::commands
