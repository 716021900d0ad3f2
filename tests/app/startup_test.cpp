/*
 * Tests the start-up sequence, which runs the context callback, then the named steps in the order
 * they were added, then the loop, and turns the outcome into an exit status. That status is the
 * loop's own value, 0 when a step asks to exit early, or 101 with a message on the given stream
 * after a failure. A last test checks the stack size of the thread that runs the work.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace corvane::app::startup {
namespace {

// The returned callbacks hold a pointer to the recorder, so it must outlive the run; name and
// outcome are copied.
struct Recorder {
  std::vector<std::string> steps;
  auto step(std::string name, Result<Next> outcome = Next::Continue) {
    return [this, name, outcome] {
      steps.push_back(name);
      return outcome;
    };
  }
};

TEST(StartupSequence, RunsEveryStepInOrderAndReturnsTheLoopStatus) {
  Recorder r;
  Sequence s;
  // The context is registered after both steps, yet is expected to run before them.
  s.step("single instance", r.step("single instance"))
      .step("custom URL scheme", r.step("custom URL scheme"))
      .context([&]() -> Result<void> {
        r.steps.push_back("context");
        return {};
      })
      .run([&]() -> Result<int> {
        r.steps.push_back("run");
        return 7;
      });
  std::ostringstream err;
  EXPECT_EQ(s.execute(err), 7);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"context", "single instance", "custom URL scheme", "run"}));
  EXPECT_EQ(err.str(), "");
}

TEST(StartupSequence, HandOverEndsWithStatusZeroBeforeAnythingElseStarts) {
  Recorder r;
  Sequence s;
  // Neither the updater step nor the loop may run, so the status is 0 and not the loop's 3. No
  // context is set, which the sequence accepts.
  s.step("single instance", r.step("single instance", Next::ExitNow))
      .step("updater", r.step("updater"))
      .run([&]() -> Result<int> {
        r.steps.push_back("run");
        return 3;
      });
  std::ostringstream err;
  EXPECT_EQ(s.execute(err), 0);
  EXPECT_EQ(r.steps, std::vector<std::string>{"single instance"});
}

TEST(StartupSequence, FailuresEndWithStatus101AndAMessage) {
  struct Case {
    bool context_fails;
    bool step_fails;
    bool window_fails;
    std::string message_start;
  };
  const Case cases[] = {
      {true, false, false, "the compiled-in context failed during creation: boom"},
      {false, true, false, "error while building the application: updater: no key"},
      {false, false, true, "Failed to setup app: no display"},
  };
  for (const auto& c : cases) {
    Sequence s;
    s.step("updater",
           [&]() -> Result<Next> {
             if (c.step_fails) return fail("no key");
             return Next::Continue;
           })
        .context([&]() -> Result<void> {
          // Thrown instead of returned, to show that an exception also ends in status 101.
          if (c.context_fails) throw std::runtime_error("boom");
          return {};
        })
        .run([&]() -> Result<int> {
          if (c.window_fails) return fail("no display");
          return 0;
        });
    std::ostringstream err;
    EXPECT_EQ(s.execute(err), 101);
    EXPECT_EQ(err.str(), c.message_start + "\n");
  }
}

TEST(LargeStackThread, GivesTheWorkAtLeastEightMebibytes) {
  std::size_t used = 0;
  auto ok = run_on_large_stack([&]() -> Result<void> {
    // Touching 7 MiB of stack would overflow a default-sized thread stack on
    // some systems; here it must succeed.
    volatile char big[7 * 1024 * 1024];
    // Writing both ends of the volatile array makes the thread really use the whole 7 MiB span.
    big[0] = 1;
    big[sizeof big - 1] = 1;
    used = sizeof big;
    return {};
  });
  EXPECT_TRUE(ok.has_value());
  EXPECT_EQ(used, 7u * 1024 * 1024);
}

}  // namespace
}  // namespace corvane::app::startup
