// Downloads that survive a bad network, against a loopback release host whose
// every answer the test sets: cut at a byte count and resumed with a range
// request, servers without ranges or with a changed file, a 206 that does not
// continue the bytes on disk, a disk too small, and a pause or cancel from
// the page.
#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>

#include "commands/disk_space_check.h"
#include "commands/download_fixture.h"
#include "commands/partial_download.h"
#include "commands/stop_switch.h"
#include "support/file_size_limit.h"
#include "support/raw_server.h"

namespace corvane::commands {
namespace {

using namespace corvane::testing;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A release file served the way a CDN serves it, with knobs for misbehaving.
class ReleaseHost {
 public:
  explicit ReleaseHost(std::string body) : body_(std::move(body)) {}

  std::string body_;
  std::string etag = "\"v1\"";
  bool ranges = true;
  // Whether a 206 names a range other than the one asked for.
  bool wrong_content_range = false;
  // A cut after this many body bytes: once, or in every answer.
  std::optional<std::size_t> cut_after;
  bool cut_every = false;
  // Holds the connection open after the cut instead of closing it.
  bool stall = false;
  std::optional<std::uint64_t> announced_length;  // a Content-Length other than the truth

  std::string url() const { return server_.url("/notes.sh"); }
  std::string origin() const { return server_.url(""); }
  std::size_t bytes_sent() const { return sent_; }
  std::vector<std::string> ranges_asked() {
    std::lock_guard lock(mutex_);
    return ranges_asked_;
  }
  // "HEAD <Authorization>" for each HEAD request, which ranges_asked() leaves out.
  std::vector<std::string> heads_asked() {
    std::lock_guard lock(mutex_);
    return heads_asked_;
  }

 private:
  static std::string header(const std::string& request, const std::string& name) {
    std::smatch match;
    const std::regex line("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase);
    return std::regex_search(request, match, line) ? match[1].str() : std::string();
  }

  void answer(RawServer::Connection& connection) {
    const std::string& request = connection.request();
    const std::string range = header(request, "Range");
    const std::string if_range = header(request, "If-Range");
    const bool head_only = request.starts_with("HEAD ");
    {
      std::lock_guard lock(mutex_);
      if (head_only) {
        heads_asked_.push_back("HEAD " + header(request, "Authorization"));
      } else {
        ranges_asked_.push_back(range);
      }
    }
    std::size_t first = 0;
    const bool partial = ranges && !range.empty() && (if_range.empty() || if_range == etag);
    if (partial) first = std::stoull(range.substr(std::string("bytes=").size()));
    if (partial && first >= body_.size()) {
      connection.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                      std::to_string(body_.size()) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    const std::string_view rest = std::string_view(body_).substr(first);
    std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Length: " + std::to_string(announced_length.value_or(rest.size())) + "\r\n";
    head += "ETag: " + etag + "\r\n";
    if (ranges) head += "Accept-Ranges: bytes\r\n";
    if (partial) {
      const std::size_t shown = wrong_content_range ? first + 1 : first;
      head += "Content-Range: bytes " + std::to_string(shown) + "-" + std::to_string(body_.size() - 1) + "/" +
              std::to_string(body_.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!connection.send(head) || head_only) return;

    std::optional<std::size_t> cut;
    {
      std::lock_guard lock(mutex_);
      cut = cut_after;
      if (!cut_every) cut_after.reset();
    }
    const std::string_view sent = cut ? rest.substr(0, std::min(*cut, rest.size())) : rest;
    if (connection.send(sent)) sent_ += sent.size();
    if (cut && stall) connection.hold();
  }

  std::mutex mutex_;
  std::vector<std::string> ranges_asked_;
  std::vector<std::string> heads_asked_;
  std::atomic<std::size_t> sent_ = 0;
  RawServer server_{[this](RawServer::Connection& c) { answer(c); }};
};

class ResumedDownload : public ::testing::Test {
 protected:
  ResumedDownload() : host(marker_program(200000)) {}

  DownloadArgs args() const { return {"notes", host.url(), "tok-1", sha256_hex(host.body_), "notes.sh"}; }
  fs::path folder() const { return home.apps() / "notes"; }
  fs::path target() const { return folder() / "notes.sh"; }
  std::optional<PartialState> partial() const { return find_partial_state(folder()); }

  static DownloadOptions no_retries() { return {}; }
  static DownloadOptions quick_retries(int tries) {
    DownloadOptions options;
    options.retry.pauses.assign(tries, std::chrono::milliseconds(10));
    return options;
  }

  std::vector<Json> payloads(std::string_view name) {
    std::vector<Json> found;
    for (const auto& [event, payload] : sink.events())
      if (event == name) found.push_back(payload);
    return found;
  }

  TempHome home;
  ReleaseHost host;
  RecordingSink sink;
};

TEST_F(ResumedDownload, ACutTransferIsRetriedFromWhereItStoppedAndVerified) {
  host.cut_after = 80000;
  auto done = download_and_run(sink, args(), quick_retries(5));
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(target()), host.body_);
  EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
  EXPECT_EQ(host.ranges_asked(), (std::vector<std::string>{"", "bytes=80000-"}));
  EXPECT_EQ(host.bytes_sent(), host.body_.size()) << "no byte was fetched twice";
  EXPECT_FALSE(partial()) << "the finished file leaves no partial behind";

  const auto reconnecting = payloads("download-reconnecting");
  ASSERT_EQ(reconnecting.size(), 1u);
  EXPECT_EQ(reconnecting[0], (Json{{"slug", "notes"}, {"attempt", 2}, {"tries", 6}, {"seconds", 1}}));
  // Progress goes on from the resumed offset, on the whole file's scale.
  const auto progress = payloads("download-progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back()["downloaded"], host.body_.size());
  EXPECT_EQ(progress.back()["pct"], 100);
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_GE(progress[i]["downloaded"].get<std::uint64_t>(),
              progress[i - 1]["downloaded"].get<std::uint64_t>());
  for (const auto& p : progress) EXPECT_EQ(p["total"], host.body_.size());
}

TEST_F(ResumedDownload, ALaterCallResumesWhatAnEarlierOneKept) {
  host.cut_after = 120000;
  auto first = download_and_run(sink, args(), no_retries());
  ASSERT_FALSE(first);
  EXPECT_FALSE(fs::exists(target()));
  ASSERT_TRUE(partial());
  EXPECT_EQ(partial()->downloaded, 120000u);
  EXPECT_EQ(partial()->total, host.body_.size());

  auto second = download_and_run(sink, args(), no_retries());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_file(target()), host.body_);
  EXPECT_EQ(host.ranges_asked().back(), "bytes=120000-");
  EXPECT_EQ(host.bytes_sent(), host.body_.size());
  // The first progress of the resumed call starts past the kept bytes.
  const auto progress = payloads("download-progress");
  const auto resumed = std::find_if(progress.begin(), progress.end(), [](const Json& p) {
    return p["downloaded"].get<std::uint64_t>() > 120000u;
  });
  ASSERT_NE(resumed, progress.end());
  EXPECT_EQ((*resumed)["pct"], (*resumed)["downloaded"].get<std::uint64_t>() * 100 / host.body_.size());
}

// Whatever the server answers the range request with, the file ends right.
TEST_F(ResumedDownload, AnAnswerThatDoesNotContinueTheBytesOnDiskStartsOver) {
  const struct {
    const char* what;
    void (*change)(ReleaseHost&);
    std::vector<std::string> ranges_asked;  // after the cut attempt's ""
  } cases[] = {
      {"server without ranges", [](ReleaseHost& h) { h.ranges = false; }, {"bytes=100000-"}},
      {"file changed its validator", [](ReleaseHost& h) { h.etag = "\"v2\""; }, {"bytes=100000-"}},
      {"206 from the wrong offset",
       [](ReleaseHost& h) { h.wrong_content_range = true; },
       {"bytes=100000-", ""}},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder());
    host.ranges = true;
    host.etag = "\"v1\"";
    host.wrong_content_range = false;
    host.cut_after = 100000;
    ASSERT_FALSE(download_and_run(sink, args(), no_retries())) << c.what;
    ASSERT_TRUE(partial()) << c.what;
    const auto before = host.ranges_asked().size();
    c.change(host);

    auto done = download_and_run(sink, args(), no_retries());
    ASSERT_TRUE(done) << c.what << ": " << done.error();
    EXPECT_EQ(read_file(target()), host.body_) << c.what;
    const auto asked = host.ranges_asked();
    EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<long>(before), asked.end()),
              c.ranges_asked)
        << c.what;
    EXPECT_FALSE(partial()) << c.what;
  }
}

TEST_F(ResumedDownload, KeptBytesThatFailTheCheckAreFetchedAgainOnce) {
  host.cut_after = 50000;
  ASSERT_FALSE(download_and_run(sink, args(), no_retries()));
  // The kept bytes are spoilt on disk (a bad sector, another program).
  const auto names = resume::partial_names("notes.sh", sha256_hex(host.body_));
  {
    std::fstream spoil(folder() / names.data, std::ios::in | std::ios::out | std::ios::binary);
    spoil.seekp(100);
    spoil.put('!');
  }
  auto done = download_and_run(sink, args(), no_retries());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(target()), host.body_);
  EXPECT_EQ(host.ranges_asked(), (std::vector<std::string>{"", "bytes=50000-", ""}));

  // A file that never matches is reported after one fetch from zero.
  DownloadArgs wrong = args();
  wrong.sha256 = std::string(64, 'a');
  EXPECT_EQ(download_and_run(sink, wrong, no_retries()),
            Result<std::string>(fail("Checksum mismatch \u2014 download corrupted")));
  EXPECT_FALSE(partial());
}

TEST_F(ResumedDownload, RetriesAreBoundedAndOnlyForTheNetwork) {
  host.cut_after = 1000;
  host.cut_every = true;
  auto failed = download_and_run(sink, args(), quick_retries(3));
  ASSERT_FALSE(failed);
  EXPECT_EQ(host.ranges_asked().size(), 4u);
  EXPECT_EQ(payloads("download-reconnecting").size(), 3u);
  // Each try went on from the last one's end.
  EXPECT_EQ(host.ranges_asked().back(), "bytes=3000-");
  EXPECT_EQ(partial()->downloaded, 4000u);

  // A full disk is not the network's fault: no further try.
  host.cut_after.reset();
  fs::remove_all(folder());
  const auto asked = host.ranges_asked().size();
  {
    FileSizeLimit disk_full(4096);
    auto full = download_and_run(sink, args(), quick_retries(3));
    ASSERT_FALSE(full);
    EXPECT_THAT(full.error(), HasSubstr("File too large"));
  }
  EXPECT_EQ(host.ranges_asked().size(), asked + 1);
}

TEST_F(ResumedDownload, TooLittleDiskSpaceFailsBeforeAnythingIsWritten) {
  host.announced_length = std::uint64_t(1) << 60;
  auto refused = download_and_run(sink, args(), quick_retries(3));
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("Not enough disk space: 1.0 EiB needed, "));
  EXPECT_THAT(refused.error(), HasSubstr(" free"));
  EXPECT_TRUE(fs::is_empty(folder()));
  EXPECT_EQ(host.ranges_asked().size(), 1u);
}

TEST_F(ResumedDownload, APauseKeepsTheBytesAndACancelRemovesThem) {
  for (const StopKind kind : {StopKind::Pause, StopKind::Cancel}) {
    fs::remove_all(folder());
    host.cut_after = 60000;
    host.stall = true;  // the transfer hangs: the stop must not wait for a byte
    DownloadControls controls;
    RecordingSink events;
    std::optional<Result<std::string>> outcome;
    std::atomic<bool> ended = false;
    std::thread running([&] {
      auto registration = controls.start("notes");
      DownloadOptions options = quick_retries(5);
      options.stop = &registration.stop();
      outcome = download_and_run(events, args(), options);
      ended = true;
    });
    // Every byte before the stall has arrived before the stop is asked for.
    bool all_arrived = false;
    for (std::size_t seen = 1; !all_arrived && events.wait_for(seen); ++seen)
      all_arrived = events.events().back().second["downloaded"] == 60000;
    while (!ended && !controls.stop("notes", kind)) std::this_thread::yield();
    running.join();
    ASSERT_TRUE(all_arrived);
    ASSERT_TRUE(outcome && !*outcome);
    if (kind == StopKind::Pause) {
      EXPECT_EQ(outcome->error(), "Download paused");
      ASSERT_TRUE(partial());
      EXPECT_EQ(partial()->downloaded, 60000u);
    } else {
      EXPECT_EQ(outcome->error(), "Download cancelled");
      EXPECT_TRUE(fs::is_empty(folder()));
    }
    EXPECT_FALSE(fs::exists(target()));
    host.stall = false;
  }
}

// A launcher killed at the wrong moment leaves the whole file on disk: in
// place after the rename, or under its partial name before it, with a record
// that names the size (or, from a server that named none, one whose range at
// the end then gets a 416). None of it is fetched again.
TEST_F(ResumedDownload, WhatIsAlreadyOnDiskIsNotFetchedAgain) {
  const std::string digest = sha256_hex(host.body_);
  const auto names = resume::partial_names("notes.sh", digest);
  const auto keep = [&](std::uint64_t total, const std::string& bytes) {
    std::ofstream(folder() / names.data, std::ios::binary) << bytes;
    std::ofstream(folder() / names.record)
        << resume::record_text({host.url(), host.etag, digest, "notes.sh", total, 0});
  };
  std::string spoilt = host.body_;
  spoilt[100] = '!';
  const struct {
    const char* what;
    std::function<void()> leave;
    std::vector<std::string> ranges_asked;
  } cases[] = {
      {"the file in place", [&] { std::ofstream(target(), std::ios::binary) << host.body_; }, {}},
      {"the whole file kept, its size recorded", [&] { keep(host.body_.size(), host.body_); }, {}},
      {"the whole file kept, no size recorded",
       [&] { keep(0, host.body_); },
       {"bytes=" + std::to_string(host.body_.size()) + "-"}},
      // Kept bytes of the recorded size that are not the file are fetched anew.
      {"a spoilt file kept", [&] { keep(spoilt.size(), spoilt); }, {""}},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder());
    fs::create_directories(folder());
    c.leave();
    const auto before = host.ranges_asked().size();

    auto done = download_and_run(sink, args(), no_retries());
    ASSERT_TRUE(done) << c.what << ": " << done.error();
    EXPECT_EQ(*done, target().string()) << c.what;
    const auto asked = host.ranges_asked();
    EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<long>(before), asked.end()),
              c.ranges_asked)
        << c.what;
    EXPECT_EQ(read_file(target()), host.body_) << c.what;
    EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5)) << c.what << ": it was started";
    for (const auto& entry : fs::directory_iterator(folder()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << c.what << ": " << entry.path();
  }
}

// The record is replaced whole or not at all: one that cannot be written
// (a full disk here) leaves the one before, and the bytes it describes are
// still resumed by a later call.
TEST_F(ResumedDownload, ARecordThatCannotBeWrittenLeavesTheLastWholeOne) {
  host.cut_after = 120000;
  ASSERT_FALSE(download_and_run(sink, args(), no_retries()));
  {
    FileSizeLimit disk_full(64);
    auto full = download_and_run(sink, args(), no_retries());
    ASSERT_FALSE(full);
    EXPECT_THAT(full.error(), HasSubstr("File too large"));
  }
  ASSERT_TRUE(partial());
  EXPECT_EQ(partial()->downloaded, 120000u);
  const auto names = resume::partial_names("notes.sh", sha256_hex(host.body_));
  EXPECT_FALSE(fs::exists(folder() / names.staged_record)) << "the failed write leaves nothing behind";
  auto done = download_and_run(sink, args(), no_retries());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(target()), host.body_);
  EXPECT_EQ(host.ranges_asked(), (std::vector<std::string>{"", "bytes=120000-", "bytes=120000-"}));
}

// A stop the page asks for once the last byte has arrived stops nothing: the
// call ends as the download does (started, or the digest's failure), never
// with "paused" and a Resume for bytes that are not kept.
TEST_F(ResumedDownload, AStopAfterTheLastByteLetsTheDownloadEnd) {
  class StopAtTheEnd final : public RecordingSink {
   public:
    StopAtTheEnd(StopSwitch& stop, StopKind kind) : stop_(stop), kind_(kind) {}
    void emit(std::string_view event, const Json& payload) override {
      RecordingSink::emit(event, payload);
      if (event == kDownloadProgressEvent && payload["downloaded"] == payload["total"]) stop_.request(kind_);
    }

   private:
    StopSwitch& stop_;
    StopKind kind_;
  };
  const struct {
    StopKind kind;
    bool right_digest;
    const char* error;  // none: the path
  } cases[] = {
      {StopKind::Pause, true, nullptr},
      {StopKind::Cancel, true, nullptr},
      {StopKind::Pause, false, "Checksum mismatch \u2014 download corrupted"},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder());
    StopSwitch stop;
    StopAtTheEnd events(stop, c.kind);
    DownloadOptions options = quick_retries(3);
    options.stop = &stop;
    DownloadArgs a = args();
    if (!c.right_digest) a.sha256 = std::string(64, 'a');
    const auto outcome = download_and_run(events, a, options);
    ASSERT_TRUE(stop.requested());
    if (c.error) {
      EXPECT_EQ(outcome, Result<std::string>(fail(c.error)));
      EXPECT_FALSE(fs::exists(target()));
    } else {
      EXPECT_EQ(outcome, Result<std::string>(target().string()));
      EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
    }
    EXPECT_FALSE(partial()) << "no Resume for bytes that are not kept";
  }
}

// Before an install the page learns the file's size (a HEAD, with the token
// only for the service), what is still to write after the bytes kept of this
// very release, the free space, and what all the app's partials hold.
TEST_F(ResumedDownload, TheDiskCheckCountsWhatIsKept) {
  auto fresh = check_disk_space(args(), host.origin());
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(fresh->size, host.body_.size());
  EXPECT_EQ(fresh->needed, host.body_.size());
  EXPECT_EQ(fresh->kept, 0u);
  EXPECT_TRUE(fresh->free.has_value());
  EXPECT_TRUE(fresh->enough);

  host.cut_after = 120000;
  ASSERT_FALSE(download_and_run(sink, args(), no_retries()));
  // Another release's partial, left by a launcher that ended while a
  // download of this app ran.
  const auto other = resume::partial_names("notes.sh", std::string(64, 'b'));
  std::ofstream(folder() / other.data) << std::string(5000, 'x');
  std::uint64_t on_disk = 0;
  for (const auto& entry : fs::directory_iterator(folder())) on_disk += entry.file_size();
  host.announced_length = std::uint64_t(1) << 60;  // more than any disk here

  const auto ranges = host.ranges_asked().size();
  auto kept = check_disk_space(args(), "http://127.0.0.1:1");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->size, std::uint64_t(1) << 60);
  EXPECT_EQ(kept->needed, (std::uint64_t(1) << 60) - 120000);
  EXPECT_EQ(kept->kept, on_disk);
  EXPECT_FALSE(kept->enough);
  EXPECT_EQ(disk_space_reply(*kept), (Json{{"size", std::uint64_t(1) << 60},
                                           {"needed", (std::uint64_t(1) << 60) - 120000},
                                           {"free", *kept->free},
                                           {"kept", on_disk},
                                           {"enough", false}}));
  EXPECT_EQ(host.heads_asked(), (std::vector<std::string>{"HEAD Bearer tok-1", "HEAD "}));
  EXPECT_EQ(host.ranges_asked().size(), ranges) << "no GET";
  EXPECT_TRUE(fs::exists(folder() / other.data)) << "the check removes nothing";

  DownloadArgs unreachable = args();
  unreachable.url = "http://127.0.0.1:1/notes.sh";
  EXPECT_FALSE(check_disk_space(unreachable));
  DownloadArgs bad = args();
  bad.file_name = "../notes.sh";
  EXPECT_EQ(check_disk_space(bad).error(), "Invalid fileName: it must be a single file or folder name");
}

}  // namespace
}  // namespace corvane::commands
