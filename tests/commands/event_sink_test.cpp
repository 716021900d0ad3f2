#include "commands/event_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The page parses download-progress payloads the host writes by hand; they
// must be the very text the JSON library makes of the same event, for slugs
// that are written directly and for those that need escaping or repair.
TEST(DownloadProgressText, IsTheJsonLibrarysTextOfTheSameEvent) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const std::vector<DownloadProgress> cases = {
      {"quill", 0, 0, 0},
      {"quill", 37, 397284475, 1073741824},
      {"a", std::numeric_limits<std::uint32_t>::max(), kMax, kMax},
      {"", 100, 1, 1},
      {"say \"hi\" \\ now", 1, 2, 3},
      {"tab\there\nline\x01", 1, 2, 3},
      {"caf\xc3\xa9-\xe2\x9c\x93", 4, 5, 6},
      {"broken\xff\xfe", 7, 8, 9},
      {"del\x7f", 1, 1, 1},
  };
  for (const auto& progress : cases) {
    EXPECT_EQ(download_progress_text(progress), to_json_text(download_progress_json(progress)))
        << "slug: " << progress.slug;
  }
  EXPECT_EQ(download_progress_text({"quill", 50, 512, 1024}),
            R"({"slug":"quill","pct":50,"downloaded":512,"total":1024})");
}

// A sink that knows only Json gets download-progress through emit().
TEST(DownloadProgressText, ASinkWithoutItsOwnProgressPathGetsTheJsonEvent) {
  struct Recorder final : EventSink {
    std::vector<std::string> seen;
    void emit(std::string_view event, const Json& payload) override {
      seen.push_back(std::string(event) + " " + to_json_text(payload));
    }
  } recorder;
  EventSink& sink = recorder;
  sink.emit_progress({"quill", 1, 2, 200});
  EXPECT_EQ(recorder.seen, std::vector<std::string>{
                               R"(download-progress {"slug":"quill","pct":1,"downloaded":2,"total":200})"});
}

}  // namespace
}  // namespace corvane
