#pragma once
// The threads that run work nobody waits for (downloads, update checks,
// uninstalls). They are counted, so that the way out of the process can ask
// them to stop and wait for them: a worker still inside a library while
// main() returns would run under that library's exit-time clean-up (OpenSSL
// frees its global state then) and end the process with a crash.
#include <chrono>
#include <functional>

#include "core/result.h"

namespace corvane::workers {

// Runs `task` on a thread of its own. Fails, without running it, when no
// thread can be had.
Result<void> start(std::function<void()> task);

// True once the process is on its way out: long work (a transfer) checks it
// and gives up.
bool stopping() noexcept;

// Waits `span`, or less when the process is on its way out (finish() asks):
// for a worker that looks at something now and then. True when it is.
bool pause_unless_stopping(std::chrono::milliseconds span);

// Asks every worker to stop and waits up to `bound` for the last one to end.
// True when none runs any more; workers started later run nothing.
bool finish(std::chrono::milliseconds bound);

// The process's way out: finishes the workers within a bound, then returns
// `status` from main(). When a worker is still running (stuck in a system
// call no library lets us interrupt), the process ends at once instead,
// without the exit-time clean-up that would run under it.
int end_process(int status);

}  // namespace corvane::workers
