#pragma once
// The start-up sequence: facilities in a fixed order (single instance first),
// the set-up step, the command dispatcher, the compiled-in context built on a
// large-stack thread, then the event loop. It decides the process's exit
// status and the messages written to standard error.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvane::startup {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
inline constexpr int kFailureStatus = 101;

// Runs `work` on a new thread with an 8 MiB stack and waits for it. Fails with
// "unable to create thread with 8MiB stack" when the thread cannot start, or
// with the failure `work` reported (or threw).
Result<void> run_on_large_stack(const std::function<Result<void>()>& work);

// What initialising a facility decided.
enum class Next { Continue, ExitNow };

struct Facility {
  std::string name;
  std::function<Result<Next>()> init;
};

class Sequence {
 public:
  Sequence& add_facility(std::string name, std::function<Result<Next>()> init);
  Sequence& setup(std::function<Result<void>()> step);
  Sequence& dispatcher(std::function<void()> register_dispatcher);
  Sequence& context(std::function<Result<void>()> build);
  // The event loop: creates the main window and runs until it ends, giving
  // the exit status; a failure means the main window could not be created.
  Sequence& run(std::function<Result<int>()> event_loop);

  // Runs everything in order and returns the process's exit status.
  int execute(std::ostream& errors) const;

  std::vector<std::string> facility_names() const;

 private:
  std::vector<Facility> facilities_;
  std::function<Result<void>()> setup_;
  std::function<void()> dispatcher_;
  std::function<Result<void>()> context_;
  std::function<Result<int>()> run_;
};

}  // namespace corvane::startup
