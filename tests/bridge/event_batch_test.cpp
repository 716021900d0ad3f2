#include "bridge/event_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "delivery_script.h"
#include "event_runs_fixture.h"

namespace corvane::bridge {
namespace {

using namespace std::chrono_literals;

TEST(EventBatch, OneDeliveryTakesEveryQueuedEventInOrder) {
  EventBatch batch;
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 1}}), 0ms) << "the first event goes at once";
  EXPECT_EQ(batch.add("deep-link://new-url", Json::array({"corvane://a"})), std::nullopt);
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 2}}), std::nullopt);

  EXPECT_EQ(delivered(batch.take_script()),
            Json::parse(R"([["download-progress",{"downloaded":1}],["deep-link://new-url",["corvane://a"]],)"
                        R"(["download-progress",{"downloaded":2}]])"));
  EXPECT_EQ(batch.take_script(), "");

  // Right after a delivery the next one waits for the rest of the interval.
  const auto delay = batch.add("deep-link://new-url", Json::array({"corvane://b"}));
  ASSERT_TRUE(delay);
  EXPECT_GT(*delay, 0ms);
  EXPECT_LE(*delay, EventBatch::kInterval);
  EXPECT_EQ(delivered(batch.take_script()), Json::parse(R"([["deep-link://new-url",["corvane://b"]]])"));

  // A page reload drops what was queued for the old page; the pending
  // delivery still runs and ends, so later events are scheduled again.
  std::this_thread::sleep_for(EventBatch::kProgressInterval);
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 4}}), 0ms);
  batch.clear();
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 5}}), std::nullopt);
  EXPECT_EQ(delivered(batch.take_script()), Json::parse(R"([["download-progress",{"downloaded":5}]])"));
}

// Progress goes at the pace the page shows it; any other event is not held
// back by it and takes the progress queued before it along, in order.
TEST(EventBatch, ProgressWaitsForItsPaceAndOtherEventsDoNot) {
  EventBatch batch;
  const commands::DownloadProgress first{.slug = "notes", .pct = 1, .downloaded = 1, .total = 100};
  EXPECT_EQ(batch.add_progress(first), 0ms) << "progress after a quiet spell goes at once";
  ASSERT_NE(batch.take_script(), "");

  auto next = first;
  next.downloaded = 2;
  const auto progress_delay = batch.add_progress(next);
  ASSERT_TRUE(progress_delay);
  EXPECT_GT(*progress_delay, EventBatch::kInterval) << "progress waits longer than a frame";
  EXPECT_LE(*progress_delay, EventBatch::kProgressInterval);
  next.downloaded = 3;
  EXPECT_EQ(batch.add_progress(next), std::nullopt) << "the scheduled delivery takes it";
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 4}}), std::nullopt)
      << "the Json form of progress keeps the same pace";

  // An event of another kind asks for a delivery within a frame.
  const auto prompt = batch.add("download-ended", Json{{"slug", "notes"}});
  ASSERT_TRUE(prompt);
  EXPECT_LE(*prompt, EventBatch::kInterval);
  const auto events = delivered(batch.take_script());
  ASSERT_EQ(events.size(), 4U);
  EXPECT_EQ(events[0][1]["downloaded"], 2);
  EXPECT_EQ(events[1][1]["downloaded"], 3);
  EXPECT_EQ(events[2][1]["downloaded"], 4);
  EXPECT_EQ(events[3][0], "download-ended");
  // The delivery it overtook finds nothing.
  EXPECT_EQ(batch.take_script(), "");
}

// download-progress travels in columns that the page expands; every event
// must come out as the payload the JSON library makes of it, in order, also
// where runs of one slug are broken by another slug or by other events, for
// slugs that need escaping or repair, and for numbers that vary or not.
TEST(EventBatch, ProgressRunsExpandToTheEventsPayloadsInOrder) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const std::vector<commands::DownloadProgress> progress = {
      {"quill", 0, 0, 0},
      {"quill", 0, 16384, 1073741824},
      {"quill", 37, 397284475, 1073741824},
      {"a", std::numeric_limits<std::uint32_t>::max(), kMax, kMax},
      {"", 100, 1, 1},
      {"say \"hi\" \\ now", 1, 2, 3},
      {"say \"hi\" \\ now", 1, 3, 3},
      {"tab\there\nline\x01</script>", 1, 2, 3},
      {"caf\xc3\xa9-\xe2\x9c\x93\xe2\x80\xa8", 4, 5, 6},
      {"broken\xff\xfe", 7, 8, 9},
      {"quill", 38, 397300859, 1073741824},
  };
  EventBatch batch;
  Json expected = Json::array();
  for (std::size_t i = 0; i < progress.size(); ++i) {
    batch.add_progress(progress[i]);
    expected.push_back(Json::array({"download-progress", commands::download_progress_json(progress[i])}));
    if (i == 4) {
      batch.add("download-progress", Json{{"slug", "x"}});
      expected.push_back(Json::parse(R"(["download-progress",{"slug":"x"}])"));
    }
  }
  const std::string script = batch.take_script();
  EXPECT_EQ(delivered(script), Json::parse(to_json_text(expected)));
  EXPECT_EQ(script.find('\n'), std::string::npos) << "one line, whatever the slugs held";
}

// The golden file the page's shim test reads too: each case's events, queued
// as the host queues them, make exactly the delivery the file holds, which
// the shim turns back into the events.
TEST(EventBatch, WritesTheGoldenFilesDeliveries) {
  const Json golden = Json::parse(kEventRunsFixture);
  ASSERT_FALSE(golden.at("cases").empty());
  for (const Json& c : golden.at("cases")) {
    EventBatch batch;
    for (const Json& e : c.at("events")) {
      if (!e.contains("progress")) {
        batch.add(e.at("event").get<std::string>(), e.at("payload"));
        continue;
      }
      const Json& p = e["progress"];
      const auto slug = p.at("slug").get<std::string>();
      batch.add_progress({.slug = slug,
                          .pct = p.at("pct").get<std::uint32_t>(),
                          .downloaded = p.at("downloaded").get<std::uint64_t>(),
                          .total = p.at("total").get<std::uint64_t>()});
    }
    EXPECT_EQ(batch.take_script(),
              std::string(kDeliveryHead) + to_json_text(c.at("delivered")) + std::string(kDeliveryTail))
        << c.at("name").get<std::string>();
  }
}

TEST(EventBatch, EventsFromSeveralThreadsAreEachDeliveredOnceInTheirThreadsOrder) {
  EventBatch batch;
  constexpr int kThreads = 3;
  constexpr int kEach = 2000;
  std::vector<std::thread> emitters;
  for (int t = 0; t < kThreads; ++t) {
    emitters.emplace_back([&batch, t] {
      for (int i = 0; i < kEach; ++i) batch.add("e", Json{{"t", t}, {"i", i}, {"text", "</script>\"\n"}});
    });
  }
  // The window's side, taking deliveries while the events are being emitted.
  std::vector<int> next(kThreads, 0);
  int scripts = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (next != std::vector<int>(kThreads, kEach) && std::chrono::steady_clock::now() < deadline) {
    const std::string script = batch.take_script();
    if (script.empty()) {
      std::this_thread::yield();
      continue;
    }
    ++scripts;
    const Json events = delivered(script);
    ASSERT_TRUE(events.is_array()) << script.substr(0, 200);
    for (const auto& event : events) {
      const Json& payload = event[1];
      const int t = payload["t"];
      ASSERT_EQ(payload["i"], next[t]) << "thread " << t;
      EXPECT_EQ(payload["text"], "</script>\"\n");
      ++next[t];
    }
  }
  for (auto& e : emitters) e.join();
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
  EXPECT_EQ(batch.take_script(), "") << "nothing delivered twice or left behind";
  EXPECT_LT(scripts, kThreads * kEach);
}

}  // namespace
}  // namespace corvane::bridge
