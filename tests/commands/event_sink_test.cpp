/*
 * Calls emit_progress() on a sink that implements emit() alone and checks that the base class
 * turns it into one JSON event.
 */
#include "commands/event_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::commands {
namespace {

// A sink that knows only Json gets download-progress through emit().
TEST(EventSink, ASinkWithoutItsOwnProgressPathGetsTheJsonEvent) {
  struct Recorder final : EventSink {
    std::vector<std::string> seen;
    void emit(std::string_view event, const Json& payload) override {
      seen.push_back(std::string(event) + " " + to_json_text(payload));
    }
  } recorder;
  EventSink& sink = recorder;
  // The values are slug, percentage, bytes so far and total, in the order the JSON text must show.
  sink.emit_progress({"quill", 1, 2, 200});
  EXPECT_EQ(recorder.seen, std::vector<std::string>{
                               R"(download-progress {"slug":"quill","pct":1,"downloaded":2,"total":200})"});
}

}  // namespace
}  // namespace corvane::commands
