#pragma once
// Host events on their way to the page. A busy command (a download reports
// every chunk it receives) can emit thousands of events a second; evaluating
// a script in the page for each one costs the page more than the work it
// reports. Events therefore queue up here and go to the page together, in
// one script evaluation at most once per frame interval, in the order they
// were emitted; every listener still receives every event.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/protocol.h"
#include "core/json.h"

namespace corvane::bridge {

class EventBatch {
 public:
  static constexpr std::chrono::milliseconds kInterval{16};

  // Queues one event (any thread). When no delivery is pending, returns how
  // long the caller should wait before scheduling one (zero when the last
  // delivery is at least an interval ago); nullopt when one is on its way.
  std::optional<std::chrono::milliseconds> add(std::string_view event, const Json& payload);
  // The same for an event already in text form.
  std::optional<std::chrono::milliseconds> add(EventText text);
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
  std::mutex mutex_;
  std::vector<EventText> queued_;
  bool delivery_pending_ = false;
  std::chrono::steady_clock::time_point last_delivery_{};
};

}  // namespace corvane::bridge
