#pragma once
// What the host knows of each app's latest download, while it waits, while it
// runs and after it ends. The page that started a download may be gone before
// it ends (its web content process died and the window reloaded it); the
// download goes on, and the page that replaces it reads here how it stands
// once, then follows the download's events, so the app's card shows the right
// state again and the finished file is recorded.
// Kept in memory only: a download does not outlive the process either.
//
// Only the call that holds the app's place in the download queue writes the
// app's entry; a call refused because the app already has one leaves it alone.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/event_sink.h"
#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

// How a download_and_run call ended, as download-ended and download_state name it.
enum class DownloadEnd { Done, Failed, Paused, Cancelled };

// The end of a call by its reply: a stop the page asked for answers
// "Download paused" or "Download cancelled" (download.h), and any other
// failure, also one after a pause was asked for, is a failure.
DownloadEnd end_of(const Result<std::string>& reply);

// {slug, outcome, path?, error?}: the payload of download-ended.
Json download_ended_json(std::string_view slug, const Result<std::string>& reply);

class DownloadLedger {
 public:
  void queued(std::string_view slug, std::size_t position);
  // The call's turn came; nothing received yet.
  void started(std::string_view slug);
  void progressed(const DownloadProgress& progress);
  void finished(std::string_view slug, const Result<std::string>& reply);

  // The slug's latest download as the page reads it: null when this process
  // ran none, else {"state":"queued","position"}, {"state":"running","pct",
  // "downloaded","total"}, {"state":"done","path"}, {"state":"failed",
  // "error"}, {"state":"paused"} or {"state":"cancelled"}.
  Json state(std::string_view slug) const;

 private:
  enum class Phase { Queued, Running, Ended };
  struct Entry {
    Phase phase = Phase::Running;
    std::size_t position = 0;
    std::uint32_t pct = 0;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    DownloadEnd end = DownloadEnd::Done;
    std::string text{};  // the path when done, the error when failed
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> by_slug_;
};

}  // namespace corvane::commands
