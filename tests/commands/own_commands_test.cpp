#include "commands/own_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <vector>

#include "commands/download_fixture.h"

namespace corvane::commands {
namespace {

struct NoEvents final : EventSink {
  void emit(std::string_view, const Json&) override {}
};

// Runs an own command through the table and waits for the one reply
// (background commands answer from another thread). Nothing here reaches a
// command body: these calls all stop at argument decoding.
std::optional<Result<Json>> call(std::string_view name, const char* args) {
  const CommandTable table = own_commands(std::make_shared<NoEvents>());
  const Command* command = find_command(table, name);
  if (command == nullptr) return std::nullopt;
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  run_command(*command, Json::parse(args), [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

TEST(OwnCommands, MatchWholeNamesCaseSensitively) {
  const CommandTable table = own_commands(std::make_shared<NoEvents>());
  for (std::string_view name : {"Run_file", "run_file ", "run", "download", "RUN_FILE", "", "app.version"}) {
    EXPECT_EQ(find_command(table, name), nullptr) << "'" << name << "'";
  }
  for (std::string_view name : {"download_and_run", "run_file", "uninstall_app", "save_shared_auth",
                                "clear_shared_auth", "download_state", "pause_download", "cancel_download",
                                "partial_download", "set_download_limit", "verify_app", "check_disk_space"}) {
    EXPECT_NE(find_command(table, name), nullptr) << name;
  }
}

TEST(OwnCommands, DecodingErrorsAreTheReplyAndStopTheCall) {
  struct Case {
    std::string_view command;
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {"run_file", "{}",
       "invalid args `path` for command `run_file`: command run_file missing required key path"},
      {"save_shared_auth", R"({"token":7})",
       "invalid args `token` for command `save_shared_auth`: invalid type: integer `7`, expected a string"},
      // Background commands decode in table order and stop at the first bad key.
      {"download_and_run", R"({"slug":"a","url":"u","token":"t","sha256":"s"})",
       "invalid args `fileName` for command `download_and_run`: command download_and_run missing required "
       "key fileName"},
      {"download_and_run", R"({"url":1,"fileName":2})",
       "invalid args `slug` for command `download_and_run`: command download_and_run missing required key "
       "slug"},
      {"uninstall_app", R"({"slug":"x","name":5})",
       "invalid args `name` for command `uninstall_app`: invalid type: integer `5`, expected a string"},
      {"pause_download", R"({"slug":true})",
       "invalid args `slug` for command `pause_download`: invalid type: boolean `true`, expected a string"},
      {"partial_download", "{}",
       "invalid args `slug` for command `partial_download`: command partial_download missing required key "
       "slug"},
      {"set_download_limit", R"({"bytesPerSecond":-1})",
       "invalid args `bytesPerSecond` for command `set_download_limit`: invalid type: integer `-1`, expected "
       "u64"},
      {"uninstall_app", R"({"name":"Demo"})",
       "invalid args `slug` for command `uninstall_app`: command uninstall_app missing required key slug"},
      {"verify_app", R"({"slug":"a","sha256":"s"})",
       "invalid args `fileName` for command `verify_app`: command verify_app missing required key fileName"},
      {"check_disk_space", R"({"slug":"a","url":"u","token":5,"fileName":"f"})",
       "invalid args `token` for command `check_disk_space`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto reply = call(c.command, c.args);
    ASSERT_TRUE(reply.has_value()) << c.command << " gave no reply";
    ASSERT_FALSE(reply->has_value()) << c.command;
    EXPECT_EQ(reply->error(), c.error);
  }
}

// A page reloaded while its download ran asks download_state how it stands:
// running with the last percentage and bytes, then done with the path the
// call answered, or failed with its error; null for an app this process
// downloaded nothing for.
TEST(OwnCommands, DownloadStateFollowsEachAppsLatestDownload) {
  using namespace corvane::testing;
  TempHome home;
  LoopbackServer server;
  RecordingSink sink;
  Gate rest;
  // A program that does nothing: it may still be starting when the test ends.
  const std::string body = "#!/bin/sh\n#" + std::string(988, 'x') + "\n";
  server.http.Get("/r/1", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& out) {
                               if (offset > 0 && !rest.wait()) return false;
                               const size_t size = offset == 0 ? 500 : body.size() - offset;
                               out.write(body.data() + offset, size);
                               return true;
                             });
  });
  server.start();

  const CommandTable table = own_commands(std::shared_ptr<EventSink>(&sink, [](EventSink*) {}));
  const auto state = [&](const char* slug) {
    std::optional<Result<Json>> got;
    run_command(*find_command(table, "download_state"), Json{{"slug", slug}},
                [&](Result<Json> r) { got = std::move(r); });
    return got && *got ? **got : Json("no reply");
  };
  const auto download = [&](const char* slug, const std::string& sha256) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    run_command(*find_command(table, "download_and_run"),
                Json{{"slug", slug},
                     {"url", server.url("/r/1")},
                     {"token", "t"},
                     {"sha256", sha256},
                     {"fileName", "run.sh"}},
                [promise](Result<Json> r) { promise->set_value(std::move(r)); });
    return promise->get_future();
  };

  EXPECT_EQ(state("notes"), Json(nullptr));
  auto finished = download("notes", sha256_hex(body));
  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(state("notes"), (Json{{"state", "running"}, {"pct", 50}, {"downloaded", 500}, {"total", 1000}}));
  rest.open();
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto path = finished.get();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(state("notes"), (Json{{"state", "done"}, {"path", *path}}));

  auto refused = download("paint", std::string(64, '0'));
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(refused.get());
  EXPECT_EQ(state("paint"),
            (Json{{"state", "failed"}, {"error", "Checksum mismatch \u2014 download corrupted"}}));
  EXPECT_EQ(state("notes"), (Json{{"state", "done"}, {"path", *path}}));
}

}  // namespace
}  // namespace corvane::commands

namespace corvane::commands {
namespace {

// With no room left for a thread's stack, a worker command is still answered,
// with the error, instead of an exception thrown into the web view's callback.
// The address-space limit would also stop a sanitizer's allocator, so those
// builds leave this out.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_SANITIZED 1
#endif
#endif
TEST(RunCommand, AWorkerThatCannotStartIsAnsweredWithTheError) {
#ifdef CORVANE_SANITIZED
  GTEST_SKIP() << "needs the plain allocator";
#else
  const Command worker{"work", RunsOn::worker,
                       [](const Json&, std::string_view) -> Result<Json> { return Json(1); }};
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  rlimit tight = saved;
  tight.rlim_cur =
      static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (1u << 20));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  bool threw = false;
  try {
    run_command(worker, Json::object(), [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  } catch (...) {
    threw = true;
  }
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_FALSE(threw);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const Result<Json> reply = future.get();
  // The C library keeps the stacks of ended threads for reuse; with one at
  // hand the thread starts after all (only when other tests ran first here).
  if (reply) GTEST_SKIP() << "a kept thread stack was reused";
  EXPECT_TRUE(reply.error().starts_with("No thread could be started")) << reply.error();
#endif
}

// The card's Pause and Cancel: a paused download answers "Download paused"
// and keeps its bytes, which partial_download reports (also to a launcher
// started later, since they are on disk); a cancel removes them.
TEST(OwnCommands, PauseKeepsWhatArrivedForTheCardAndCancelRemovesIt) {
  using namespace corvane::testing;
  TempHome home;
  LoopbackServer server;
  RecordingSink sink;
  Gate never;
  const std::string body = "#!/bin/sh\n#" + std::string(988, 'x') + "\n";
  server.http.Get("/r/1", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& out) {
                               if (offset > 0) return never.wait() && false;
                               out.write(body.data(), 500);
                               return true;
                             });
  });
  server.start();

  const CommandTable table = own_commands(std::shared_ptr<EventSink>(&sink, [](EventSink*) {}));
  const auto run = [&](std::string_view name, const Json& args) { return answer_of(table, name, args); };
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  run_command(*find_command(table, "download_and_run"),
              Json{{"slug", "notes"},
                   {"url", server.url("/r/1")},
                   {"token", "t"},
                   {"sha256", sha256_hex(body)},
                   {"fileName", "run.sh"}},
              [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  auto paused = promise->get_future();
  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(run("pause_download", Json{{"slug", "notes"}}), Result<Json>(Json(true)));
  ASSERT_EQ(paused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(paused.get(), Result<Json>(fail("Download paused")));
  never.open();

  EXPECT_EQ(run("partial_download", Json{{"slug", "notes"}}),
            Result<Json>(Json{{"pct", 50}, {"downloaded", 500}, {"total", 1000}}));
  EXPECT_EQ(run("partial_download", Json{{"slug", "paint"}}), Result<Json>(Json(nullptr)));
  // Nothing runs any more; the kept bytes go all the same.
  EXPECT_EQ(run("cancel_download", Json{{"slug", "notes"}}), Result<Json>(Json(false)));
  EXPECT_EQ(run("partial_download", Json{{"slug", "notes"}}), Result<Json>(Json(nullptr)));
  EXPECT_FALSE(run("cancel_download", Json{{"slug", "../x"}}));
}

}  // namespace
}  // namespace corvane::commands
