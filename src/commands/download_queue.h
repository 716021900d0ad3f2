#pragma once
// The line that app downloads wait in. One download runs at a time, for all
// apps: the first app is usable sooner than if two shared the line, a slow
// connection is not split between files, and every file comes from the same
// service, which gives one transfer all it has. A download_and_run call that
// arrives while another runs waits here, its call still pending, in the order
// the calls came (the order the user clicked); it is told its place in line
// (download-queued) when it joins and each time its place changes.
//
// A call whose app already has one waiting or running is refused at once, so
// an app is in the line at most once. A call that ends in any way, failed,
// paused or cancelled, hands the turn on: nothing stops the rest.
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands/event_sink.h"
#include "commands/stop_switch.h"
#include "core/result.h"

namespace corvane::commands {

class DownloadQueue {
 public:
  // One call's place: in line, then holding the turn. Leaves the line, or
  // hands the turn on, when it goes.
  class Place {
   public:
    Place(Place&& other) noexcept;
    Place& operator=(Place&&) = delete;
    Place(const Place&) = delete;
    ~Place();

    // Whether the call had to wait behind another when it joined.
    bool queued() const { return queued_; }
    // Waits for the call's turn (at once when it did not have to queue).
    // Turn: the call runs now and holds the turn until the place goes.
    // Stopped: the page paused or cancelled it (`stop`); Closing: the
    // launcher is on its way out. Both leave the line.
    enum class Wait { Turn, Stopped, Closing };
    Wait wait_turn(const StopSwitch& stop);

   private:
    friend class DownloadQueue;
    struct Entry {
      std::string key;  // name_key(slug)
      std::string slug;
      EventSink* events;
    };
    Place(DownloadQueue& queue, std::list<Entry>::iterator entry, bool queued);
    DownloadQueue* queue_;
    std::list<Entry>::iterator entry_;
    bool queued_ = false;
    bool waiting_ = true;  // in line; false once it holds the turn
    bool active_ = true;   // false once moved from
  };

  // Takes a place at the end of the line; download-queued goes to `events`
  // when another download runs or waits before it. Fails at once when the
  // app already has a call waiting or running.
  Result<Place> join(const std::string& slug, EventSink& events);

  // Makes waiting calls look at their stop switches now.
  void wake();

 private:
  // Tells every call in line from `from` on its place. Under the lock, so
  // that places reach the page in the order they changed.
  void renumber(std::list<Place::Entry>::iterator from);
  void leave(std::list<Place::Entry>::iterator entry);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Place::Entry> line_;        // waiting, first in line first
  std::optional<std::string> running_;  // the key of the call holding the turn
};

}  // namespace corvane::commands
