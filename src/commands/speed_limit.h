#pragma once
// The user's download speed limit (set_download_limit). The host paces what
// it takes from the transfer itself, in the chunk path that the libcurl and
// the WinHTTP client share: each chunk is counted against a token bucket and
// the download waits, before handling the chunk, until the bucket has paid
// for it. While the download waits it reads nothing, so the connection's
// buffers fill and the server slows down to the same pace.
//
// One bucket serves every download, so the limit is the launcher's, however
// many run. A new limit takes effect at once, also for a download that is
// waiting on its pace.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "commands/stop_switch.h"

namespace corvane::commands {

class SpeedLimit {
 public:
  // Bytes per second; 0 is no limit.
  void set(std::uint64_t bytes_per_second);
  std::uint64_t get() const { return rate_.load(std::memory_order_relaxed); }

  // Counts `bytes` just received and waits as long as the limit asks. Returns
  // at once when there is no limit (no lock is taken then), and early when
  // `stop` is flipped, the limit is lifted or the launcher is closing.
  void pace(std::size_t bytes, const StopSwitch* stop);

  // Makes a waiting download look at its stop switch now.
  void wake();

  // How many bytes of a received chunk to take at a time: about a tenth of a
  // second's worth under a limit, so that progress flows evenly even when the
  // transport hands over large chunks; the whole chunk without one.
  std::size_t slice() const;

 private:
  using Clock = std::chrono::steady_clock;
  // Adds what the time since the last refill paid for. Only a twentieth of
  // a second is ever saved up: time spent waiting for the network does not
  // buy a burst above the limit later.
  void refill(Clock::time_point now);

  std::atomic<std::uint64_t> rate_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  double credit_ = 0;  // bytes; negative while received bytes wait to be paid for
  Clock::time_point refilled_ = Clock::now();
};

}  // namespace corvane::commands
