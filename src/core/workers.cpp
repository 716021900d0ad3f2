#include "core/workers.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::workers {
namespace {

// Long enough for a transfer to notice stopping() (libcurl asks at least once
// a second) and unwind; short enough that a closed window is not kept waiting.
constexpr std::chrono::milliseconds kEndBound{3000};

using Threads = std::list<std::thread>;

// Never destroyed: a worker may still count itself out after main() returns
// when end_process() gave up on it.
struct State {
  std::mutex mutex;
  std::condition_variable ended;
  // Told when stopping turns true, for workers in pause_unless_stopping().
  std::condition_variable stop_asked;
  // Every worker's thread. A worker that has counted itself out is still
  // running its thread's exit (libraries free their per-thread state then),
  // so its thread is joined, never left to race the process's own exit.
  Threads threads;
  std::vector<Threads::iterator> finished;
  int running = 0;
  std::atomic<bool> stopping = false;
};
State& state() {
  static State* const value = new State;
  return *value;
}

// Takes the threads of the workers that have counted themselves out; the
// caller joins them after letting go of the lock.
Threads take_finished(State& s) {
  Threads taken;
  for (auto entry : s.finished) taken.splice(taken.end(), s.threads, entry);
  s.finished.clear();
  return taken;
}

void join_all(Threads& threads) {
  for (auto& thread : threads) thread.join();
}

}  // namespace

Result<void> start(std::function<void()> task) {
  State& s = state();
  Threads done;
  {
    std::lock_guard lock(s.mutex);
    if (s.stopping) return fail("The launcher is closing");
    done = take_finished(s);
    // The thread is made under the lock, so it can only count itself out
    // (which takes the lock) once its entry holds it.
    const auto entry = s.threads.emplace(s.threads.end());
    try {
      *entry = std::thread([&s, entry, task = std::move(task)]() mutable {
        {
          // The task and what it holds are gone before the worker counts itself out.
          auto owned = std::move(task);
          owned();
        }
        std::lock_guard counting(s.mutex);
        s.finished.push_back(entry);
        if (--s.running == 0) s.ended.notify_all();
      });
    } catch (const std::system_error& error) {
      s.threads.erase(entry);
      join_all(done);
      return fail(std::string("No thread could be started: ") + error.what());
    }
    ++s.running;
  }
  join_all(done);
  return {};
}

bool stopping() noexcept { return state().stopping.load(std::memory_order_relaxed); }

bool pause_unless_stopping(std::chrono::milliseconds span) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  return s.stop_asked.wait_for(lock, span, [&] { return s.stopping.load(); });
}

bool finish(std::chrono::milliseconds bound) {
  State& s = state();
  Threads done;
  {
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.stop_asked.notify_all();
    if (!s.ended.wait_for(lock, bound, [&] { return s.running == 0; })) return false;
    done = take_finished(s);
  }
  join_all(done);
  return true;
}

int end_process(int status) {
  if (finish(kEndBound)) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace corvane::workers
