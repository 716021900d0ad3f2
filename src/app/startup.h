#pragma once
// The start-up sequence: the compiled-in settings built on a large-stack
// thread, the start-up steps in a fixed order (single instance first), then the
// event loop. It decides the process's exit status and the messages written
// to standard error.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvane::app::startup {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
inline constexpr int kFailureStatus = 101;

enum class ContextFailure { thread_not_started, build_failed };

// Runs `work` on a new thread with an 8 MiB stack and waits for it. Fails with
// `thread_not_started` and "unable to create thread with 8MiB stack" when the
// thread cannot start, or with `build_failed` and what `work` reported (or
// threw).
KindedResult<void, ContextFailure> run_on_large_stack(const std::function<Result<void>()>& work);

// What a start-up step decided.
enum class Next { Continue, ExitNow };

class Sequence {
 public:
  // The compiled-in context, built before any step runs.
  Sequence& context(std::function<Result<void>()> build);
  Sequence& step(std::string name, std::function<Result<Next>()> init);
  // The event loop: creates the main window and runs until it ends, giving
  // the exit status; a failure means the main window could not be created.
  Sequence& run(std::function<Result<int>()> event_loop);

  // Runs everything in order and returns the process's exit status.
  int execute(std::ostream& errors) const;

 private:
  struct Step {
    std::string name;
    std::function<Result<Next>()> init;
  };
  std::function<Result<void>()> context_;
  std::vector<Step> steps_;
  std::function<Result<int>()> run_;
};

}  // namespace corvane::app::startup
