/*
 * Carries a stop request from one thread to the download it concerns. A download registers a
 * switch under its slug and polls it or sleeps on it; a stop call finds the switches by slug and
 * raises them. The registry's lock is taken before a switch's own, so code holding a switch's lock
 * must not enter the registry.
 */
#include "commands/stop_switch.h"

#include <utility>

namespace corvane::commands {

void StopSwitch::request(StopKind kind) {
  {
    // Storing under the lock keeps a waiter from missing the notification between testing the
    // value and falling asleep.
    std::lock_guard lock(mutex_);
    // A cancel outweighs a pause asked for just before it; a pause never
    // turns a cancel back into keeping the bytes.
    const int wanted = kind == StopKind::Cancel ? kCancel : kPause;
    if (requested_.load() < wanted) requested_.store(wanted);
  }
  changed_.notify_all();
}

std::optional<StopKind> StopSwitch::requested() const {
  switch (requested_.load(std::memory_order_relaxed)) {
    case kPause:
      return StopKind::Pause;
    case kCancel:
      return StopKind::Cancel;
    default:
      return std::nullopt;
  }
}

std::optional<StopKind> StopSwitch::wait_for(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  // The predicate makes a request that came before the wait end it at once, and sends spurious
  // wakeups back to sleep.
  changed_.wait_for(lock, pause, [&] { return requested_.load() != kNone; });
  return requested();
}

DownloadControls::Registration::Registration(DownloadControls& owner, std::string slug,
                                             std::shared_ptr<StopSwitch> stop)
    : owner_(owner), slug_(std::move(slug)), stop_(std::move(stop)) {}

DownloadControls::Registration::~Registration() {
  std::lock_guard lock(owner_.mutex_);
  auto [first, last] = owner_.running_.equal_range(slug_);
  for (auto it = first; it != last; ++it) {
    // Downloads of one slug share a key, so the pointer picks out this registration's own entry.
    if (it->second == stop_) {
      owner_.running_.erase(it);
      break;
    }
  }
}

DownloadControls::Registration DownloadControls::start(std::string_view slug) {
  auto stop = std::make_shared<StopSwitch>();
  {
    std::lock_guard lock(mutex_);
    running_.emplace(std::string(slug), stop);
  }
  return Registration(*this, std::string(slug), std::move(stop));
}

bool DownloadControls::stop(std::string_view slug, StopKind kind) {
  std::lock_guard lock(mutex_);
  auto [first, last] = running_.equal_range(slug);
  bool any = false;
  for (auto it = first; it != last; ++it) {
    it->second->request(kind);
    any = true;
  }
  return any;
}

}  // namespace corvane::commands
