#pragma once
// Where background commands send their events (download-progress and the
// other download events below). The bridge
// host implements it; tests record. emit() may be called from any thread and
// never fails: an event that cannot be delivered is dropped.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/bridge_names.h"
#include "core/json.h"

namespace corvane::commands {

// The events of download_and_run, named in ui/src/bridge/names.json (which
// bridge_names.h is made from); docs/commands.md has their payloads:
// - kDownloadProgressEvent: {slug, pct, downloaded, total}, DownloadProgress below;
// - kDownloadReconnectingEvent: {slug, attempt, tries, seconds}: the network
//   cut the transfer, another try follows;
// - kDownloadQueuedEvent: {slug, position}: the call waits for another
//   download, `position` counting from 1;
// - kDownloadEndedEvent: {slug, outcome, path?, error?}: once per call, just
//   before its reply.
// The outcomes download-ended names (and download_state's ended states).
inline constexpr std::string_view kOutcomeDone = "done";
inline constexpr std::string_view kOutcomeFailed = "failed";
inline constexpr std::string_view kOutcomePaused = "paused";
inline constexpr std::string_view kOutcomeCancelled = "cancelled";

// One download-progress event. A download reports every chunk it receives,
// tens of thousands a second, so this event travels as plain fields and is
// written out by whoever delivers it without building a Json (the bridge's
// EventBatch writes runs of them as columns of numbers).
struct DownloadProgress {
  std::string_view slug;
  std::uint32_t pct = 0;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
};

// The event's payload, {"slug","pct","downloaded","total"} in that order.
Json download_progress_json(const DownloadProgress& progress);

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // A download-progress event. Sinks that deliver many of them override this
  // to skip the Json; the default passes the Json form to emit().
  virtual void emit_progress(const DownloadProgress& progress) {
    emit(kDownloadProgressEvent, download_progress_json(progress));
  }
};

}  // namespace corvane::commands
