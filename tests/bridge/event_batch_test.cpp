#include "bridge/event_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "delivery_script.h"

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
  const auto delay = batch.add("download-progress", Json{{"downloaded", 3}});
  ASSERT_TRUE(delay);
  EXPECT_GT(*delay, 0ms);
  EXPECT_LE(*delay, EventBatch::kInterval);
  EXPECT_EQ(batch.take_script(),
            R"(window.__CORVANE__ && window.__CORVANE__.__emit("download-progress", {"downloaded":3});)");

  // A page reload drops what was queued for the old page; the pending
  // delivery still runs and ends, so later events are scheduled again.
  std::this_thread::sleep_for(EventBatch::kInterval);
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 4}}), 0ms);
  batch.clear();
  EXPECT_EQ(batch.add("download-progress", Json{{"downloaded", 5}}), std::nullopt);
  EXPECT_EQ(batch.take_script(),
            R"(window.__CORVANE__ && window.__CORVANE__.__emit("download-progress", {"downloaded":5});)");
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
