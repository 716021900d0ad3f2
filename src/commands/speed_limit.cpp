#include "commands/speed_limit.h"

#include <algorithm>
#include <cstdint>

#include "core/workers.h"

namespace corvane::commands {
namespace {

// The longest single wait: the launcher's end (workers::stopping) has no
// signal of its own and is looked at this often.
constexpr std::chrono::milliseconds kLongestWait{100};
// The most time a download may save up, in seconds at the limit: enough to
// make up for a wait the system let run late, too little for a burst.
constexpr double kSavedSeconds = 0.05;
// The smallest slice of a chunk taken at a time, so a low limit does not
// turn each chunk into thousands of tiny writes.
constexpr std::size_t kSmallestSlice = 4096;

}  // namespace

void SpeedLimit::refill(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - refilled_).count();
  const auto rate = static_cast<double>(rate_.load());
  refilled_ = now;
  credit_ = std::min(rate * kSavedSeconds, credit_ + seconds * rate);
}

void SpeedLimit::set(std::uint64_t bytes_per_second) {
  {
    std::lock_guard lock(mutex_);
    // What was received so far is paid for at the old rate, the rest at the new one.
    refill(Clock::now());
    rate_.store(bytes_per_second);
    if (bytes_per_second == 0) credit_ = 0;
  }
  changed_.notify_all();
}

void SpeedLimit::wake() { changed_.notify_all(); }

std::size_t SpeedLimit::slice() const {
  const std::uint64_t rate = get();
  if (rate == 0) return SIZE_MAX;
  return static_cast<std::size_t>(std::max<std::uint64_t>(kSmallestSlice, rate / 10));
}

void SpeedLimit::pace(std::size_t bytes, const StopSwitch* stop) {
  if (rate_.load(std::memory_order_relaxed) == 0) return;
  std::unique_lock lock(mutex_);
  refill(Clock::now());
  credit_ -= static_cast<double>(bytes);
  while (credit_ < 0) {
    const auto rate = static_cast<double>(rate_.load());
    if (rate == 0) return;
    if ((stop && stop->requested()) || workers::stopping()) {
      // A download that ends leaves no debt for the next one to pay.
      credit_ = 0;
      return;
    }
    const auto owed = std::chrono::duration<double>(-credit_ / rate);
    const auto wait = std::min<Clock::duration>(std::chrono::ceil<Clock::duration>(owed), kLongestWait);
    changed_.wait_for(lock, wait);
    refill(Clock::now());
  }
}

}  // namespace corvane::commands
