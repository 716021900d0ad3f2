#pragma once
// The way the page ends a running download: each download of an app holds a
// stop switch for its call, and the cancel_download command flips the
// switches of that app. The download sees the switch between chunks, while
// waiting to try again, and through the transfer's own stop check, so it
// ends promptly even while no byte arrives.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::commands {

enum class StopKind {
  Pause,   // keep what was received, to resume later
  Cancel,  // drop what was received
};

class StopSwitch {
 public:
  void request(StopKind kind);
  // Asked for every chunk a download receives: no lock.
  std::optional<StopKind> requested() const;
  // Waits for `pause` or until a stop is requested; the request, if any.
  std::optional<StopKind> wait_for(std::chrono::milliseconds pause);

 private:
  static constexpr int kNone = 0, kPause = 1, kCancel = 2;
  std::atomic<int> requested_ = kNone;
  std::mutex mutex_;  // for the waits
  std::condition_variable changed_;
};

class DownloadControls {
 public:
  // Unregisters the switch when the download's call ends.
  class Registration {
   public:
    Registration(DownloadControls& owner, std::string slug, std::shared_ptr<StopSwitch> stop);
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();
    StopSwitch& stop() { return *stop_; }

   private:
    DownloadControls& owner_;
    std::string slug_;
    std::shared_ptr<StopSwitch> stop_;
  };

  Registration start(std::string_view slug);
  // Asks every running download of `slug` to stop; false when none runs.
  bool stop(std::string_view slug, StopKind kind);

 private:
  std::mutex mutex_;
  std::multimap<std::string, std::shared_ptr<StopSwitch>, std::less<>> running_;
};

}  // namespace corvane::commands
