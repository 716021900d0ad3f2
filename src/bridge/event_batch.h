#pragma once
// Host events on their way to the page. A busy command (a download reports
// every chunk it receives) can emit thousands of events a second; evaluating
// a script in the page for each one costs the page more than the work it
// reports. Events therefore queue up here and go to the page together, in
// one script evaluation at most once per frame interval, in the order they
// were emitted; every listener still receives every event.
//
// download-progress is delivered at the pace the page shows it (its bar is
// redrawn a few times a second), not at the frame rate: a download at a real
// network's pace would otherwise have the page evaluate a delivery every
// frame for as long as it runs. Any other event still goes within a frame
// interval and takes the progress queued before it along, and a command's
// reply takes every queued event first (take_queued), so the order holds.
//
// The queue is a list of runs of same-name events. download-progress events
// of one slug in a row form one columnar run: the name, the slug and the keys
// once, each number field as one array of integers (or one number when every
// event of the run has the same), appended to as the events come, so that a
// progress event costs no allocation of its own. The page's shim
// (ui/src/bridge/shim.js) turns each run back into one payload object per
// event, field for field what download_progress_json() makes.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/event_sink.h"
#include "core/json.h"

namespace corvane::bridge {

class EventBatch {
 public:
  static constexpr std::chrono::milliseconds kInterval{16};
  static constexpr std::chrono::milliseconds kProgressInterval{200};

  // Queues one event (any thread). Returns how long the caller should wait
  // before scheduling a delivery (zero when the last delivery is at least the
  // event's interval ago), or nullopt when one already scheduled comes soon
  // enough for this event. A prompt event after queued progress may thus ask
  // for a delivery ahead of the one already scheduled; that one then finds
  // nothing, or later events, and delivers those.
  std::optional<std::chrono::milliseconds> add(std::string_view event, const Json& payload);
  // The same for a download-progress event.
  std::optional<std::chrono::milliseconds> add_progress(const commands::DownloadProgress& progress);
  // Takes every queued event as the one script that delivers them ("" when
  // none is queued) and ends the pending delivery.
  std::string take_script();
  // Takes the queued events as one script ("" when none is queued) ahead of
  // the pending delivery, which still comes and then finds nothing or later
  // events: for a reply that must not overtake the events before it.
  std::string take_queued();
  // Forgets the queued events (a new page load has no listeners for them).
  void clear();

 private:
  // One number field of a columnar run: its values as comma-separated text.
  struct Column {
    std::string values;
    std::uint64_t first = 0;
    bool all_same = true;
    void add(std::uint64_t value);
    void write(std::string& out) const;
  };
  struct Run {
    std::string name;  // the event's name as JSON text
    std::size_t count = 0;
    // A plain run: the payloads as comma-separated JSON texts.
    std::string payloads;
    // A columnar download-progress run: the slug it is for, as given and
    // as JSON text, and the number fields.
    bool progress = false;
    std::string slug;
    std::string slug_text;
    Column pct, downloaded, total;
  };

  // The mutex held; `interval` is the event's pace.
  std::optional<std::chrono::milliseconds> schedule(std::chrono::milliseconds interval);
  static std::string script(const std::vector<Run>& runs);

  std::mutex mutex_;
  std::vector<Run> runs_;
  bool delivery_pending_ = false;
  std::chrono::steady_clock::time_point pending_due_{};  // when the pending delivery runs
  std::chrono::steady_clock::time_point last_delivery_{};
};

}  // namespace corvane::bridge
