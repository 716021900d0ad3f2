// Downloads that run at the same time: different apps proceed together; the
// same target file, or an uninstall of the same app, is kept apart.
#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include "commands/download_fixture.h"
#include "commands/uninstall.h"

namespace corvane::commands {
namespace {

using namespace corvane::testing;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Runs real downloads against a loopback server whose handlers hold their answers back, so that
// the calls are known to overlap without relying on timing. In the first test two handlers meet at
// a condition variable. In the second, one gate reports that half the body is out and another
// holds the rest while a competing download and an uninstall are tried. Both waits have a bound,
// so a failed expectation cannot hang the run.
TEST(DownloadConcurrency, DownloadsOfDifferentAppsOverlap) {
  TempHome home;
  LoopbackServer server;
  RecordingSink sink;
  const std::string body = marker_program();
  std::mutex mutex;
  std::condition_variable both_arrived;
  int in_flight = 0;
  int most_in_flight = 0;
  // Each request is answered only once both are in flight (or after a bound),
  // so the downloads overlap exactly when the second did not wait for the first.
  server.http.Get(R"(/slow/\w+)", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    most_in_flight = std::max(most_in_flight, ++in_flight);
    both_arrived.notify_all();
    // Waiting releases the mutex, which lets the other handler in. The test is on the peak because
    // in_flight drops back to 1 as soon as one handler leaves, and the other would then wait out
    // its five seconds.
    both_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return most_in_flight == 2; });
    --in_flight;
    res.set_content(body, "application/octet-stream");
  });
  server.start();

  auto run = [&](const std::string& slug) {
    // The slug is copied because run's parameter may be gone before the new thread reads it.
    return std::async(std::launch::async, [&, slug] {
      return download_and_run(sink, {slug, server.url("/slow/" + slug), "t", sha256_hex(body), "app.sh"});
    });
  };
  auto first = run("alpha");
  auto second = run("beta");
  for (auto* call : {&first, &second}) {
    const auto result = call->get();
    EXPECT_TRUE(result) << result.error();
  }
  EXPECT_EQ(most_in_flight, 2);
  for (const char* slug : {"alpha", "beta"}) {
    EXPECT_TRUE(appears_within_seconds(home.apps() / slug / "app.sh.ran", 5));
  }
}

TEST(DownloadConcurrency, SameTargetAndUninstallOfTheAppWaitTheirTurn) {
  TempHome home;
  LoopbackServer server;
  RecordingSink sink;
  // The program text is 25 bytes and the padding 1975, so each half is 1000 bytes.
  const std::string body = marker_program(2000);
  Gate first_half_sent;
  Gate finish;
  std::atomic<int> requests = 0;
  server.http.Get("/gated", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& out) {
                               if (offset == 0) {
                                 out.write(body.data(), 1000);
                                 first_half_sent.open();
                               } else {
                                 // Gives up after ten seconds and sends the rest anyway, so an
                                 // early ASSERT exit, which blocks in the future's destructor,
                                 // still ends.
                                 finish.wait();
                                 out.write(body.data() + 1000, body.size() - 1000);
                               }
                               return true;
                             });
  });
  server.start();
  const DownloadArgs args{"notes", server.url("/gated"), "t", sha256_hex(body), "notes.sh"};

  auto first = std::async(std::launch::async, [&] { return download_and_run(sink, args); });
  ASSERT_TRUE(first_half_sent.wait());
  ASSERT_TRUE(sink.wait_for(1)) << "the first call is writing";

  // Called on the test thread while finish is closed, so the refusal must come without waiting for
  // the first download.
  auto second = download_and_run(sink, args);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The file notes.sh of notes is already being downloaded");
  auto uninstall = uninstall_app("notes", std::nullopt);
  ASSERT_FALSE(uninstall);
  EXPECT_THAT(uninstall.error(), HasSubstr("still being downloaded"));
  EXPECT_FALSE(fs::is_empty(home.apps() / "notes")) << "the refused uninstall removed the file being written";
  EXPECT_FALSE(fs::exists(home.apps() / "notes" / "notes.sh")) << "the target appears only once verified";

  finish.open();
  auto done = first.get();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(home.apps() / "notes" / "notes.sh"), body);
  // The refused call never reached the server.
  EXPECT_EQ(requests, 1);

  const fs::path ran = home.apps() / "notes" / "notes.sh.ran";
  EXPECT_TRUE(appears_within_seconds(ran, 5));

  // Once the download has ended, both are possible again.
  fs::remove(ran);
  // With the old marker removed, a new one proves a second run. The finish gate stays open, so
  // this transfer isn't held.
  EXPECT_TRUE(download_and_run(sink, args));
  EXPECT_TRUE(appears_within_seconds(ran, 5));
  EXPECT_EQ(uninstall_app("notes", std::nullopt), Result<Uninstalled>(Uninstalled::FolderOnly));
  EXPECT_FALSE(fs::exists(home.apps() / "notes"));
}

}  // namespace
}  // namespace corvane::commands
