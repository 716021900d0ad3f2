#include "core/workers.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane::workers {
namespace {

// Long enough for a transfer to notice stopping() (libcurl asks at least once
// a second) and unwind; short enough that a closed window is not kept waiting.
constexpr std::chrono::milliseconds kEndBound{3000};

// Never destroyed: a worker may still count itself out after main() returns
// when end_process() gave up on it.
struct State {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  std::atomic<bool> stopping = false;
};
State& state() {
  static State* const value = new State;
  return *value;
}

}  // namespace

Result<void> start(std::function<void()> task) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (s.stopping) return fail("The launcher is closing");
    ++s.running;
  }
  try {
    std::thread([&s, task = std::move(task)]() mutable {
      {
        // The task and what it holds are gone before the worker counts itself out.
        auto owned = std::move(task);
        owned();
      }
      std::lock_guard lock(s.mutex);
      if (--s.running == 0) s.ended.notify_all();
    }).detach();
  } catch (const std::system_error& error) {
    std::lock_guard lock(s.mutex);
    if (--s.running == 0) s.ended.notify_all();
    return fail(std::string("No thread could be started: ") + error.what());
  }
  return {};
}

bool stopping() noexcept { return state().stopping.load(std::memory_order_relaxed); }

bool finish(std::chrono::milliseconds bound) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  return s.ended.wait_for(lock, bound, [&] { return s.running == 0; });
}

int end_process(int status) {
  if (finish(kEndBound)) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace corvane::workers
