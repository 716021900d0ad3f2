// The taskbar state decided from the download events a page would see, in
// the order the host sends them.
#include "shell/taskbar_progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/taskbar_observer.h"

using namespace corvane;
using shell::TaskbarMode;
using shell::TaskbarState;

namespace corvane::shell {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TaskbarState; in the unnamed one below it would not be used for failure messages.
void PrintTo(const TaskbarState& state, std::ostream* out) {
  *out << "{mode " << static_cast<int>(state.mode) << ", pct " << state.pct << ", attention "
       << state.attention << "}";
}
}  // namespace corvane::shell

namespace {

// One step: an event (with the payload the host sends), or the window
// becoming active ("active") or inactive ("inactive").
struct Step {
  std::string event;
  // Null for the two window steps, where after() does not read it.
  Json payload;
};

Step progress(int pct) {
  return {"download-progress", {{"slug", "a"}, {"pct", pct}, {"downloaded", pct}, {"total", 100}}};
}
Step reconnecting() {
  return {"download-reconnecting", {{"slug", "a"}, {"attempt", 1}, {"tries", 5}, {"seconds", 2}}};
}
Step ended(const char* outcome) { return {"download-ended", {{"slug", "a"}, {"outcome", outcome}}}; }
// Another slug than the running download's, as a queued call concerns a different one.
Step queued() { return {"download-queued", {{"slug", "b"}, {"position", 1}}}; }
Step inactive() { return {"inactive", nullptr}; }
Step active() { return {"active", nullptr}; }

// Each call starts from a new TaskbarProgress and returns only the state after the last step.
TaskbarState after(const std::vector<Step>& steps) {
  shell::TaskbarProgress progress;
  for (const Step& step : steps) {
    if (step.event == "active" || step.event == "inactive") {
      progress.window_active(step.event == "active");
    } else {
      progress.event(step.event, step.payload);
    }
  }
  return progress.state();
}

}  // namespace

// Attention is raised when a download ends as done or failed while the window is inactive, not
// when it is paused. New progress replaces an error but keeps the attention: inactive, done,
// progress(5) gives normal, 5, true. Only the window becoming active clears both, and that takes
// the error's percentage back to 0 as well.
TEST(TaskbarProgress, FollowsTheDownloadEvents) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // An empty {} is the default state, nothing shown and no attention.
    TaskbarState expected;
  };
  const std::vector<Case> cases = {
      {"nothing ran", {}, {}},
      {"running", {progress(0), progress(37)}, {TaskbarMode::normal, 37}},
      {"waiting to reconnect keeps the percentage",
       {progress(37), reconnecting()},
       {TaskbarMode::paused, 37}},
      {"reconnected", {progress(37), reconnecting(), progress(38)}, {TaskbarMode::normal, 38}},
      {"a queued call changes nothing", {progress(37), queued()}, {TaskbarMode::normal, 37}},
      {"done in front", {progress(100), ended("done")}, {}},
      {"cancelled", {progress(12), ended("cancelled")}, {}},
      {"paused by the user, in the background", {progress(12), inactive(), ended("paused")}, {}},
      {"failed in front", {progress(12), ended("failed")}, {TaskbarMode::error, 12}},
      {"failed, then the next queued one starts",
       {progress(12), ended("failed"), progress(0)},
       {TaskbarMode::normal, 0}},
      {"failed in front, the window left and came back",
       {progress(12), ended("failed"), inactive(), active()},
       {}},
      {"done behind other windows", {progress(90), inactive(), ended("done")}, {TaskbarMode::none, 0, true}},
      {"failed behind other windows",
       {progress(90), inactive(), ended("failed")},
       {TaskbarMode::error, 90, true}},
      {"done behind, the next one runs",
       {inactive(), ended("done"), progress(5)},
       {TaskbarMode::normal, 5, true}},
      {"the user came back", {inactive(), progress(90), ended("failed"), active()}, {}},
      {"an event of no download",
       {progress(3), {"url-received", Json::array({"corvane://x"})}},
       {TaskbarMode::normal, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(after(c.steps), c.expected) << c.name;
}

// The observer hands the window a state only when it changed, once for any
// number of changes made before the window's thread got to it.
TEST(TaskbarObserver, HandsOverChangedStatesOnTheWindowThread) {
  struct Window final : shell::TaskbarTarget {
    void show_taskbar_state(const TaskbarState& state) override { shown.push_back(state); }
    std::vector<TaskbarState> shown;
  } window;
  // Stands in for the window thread's queue: tasks are kept, not run, so the test chooses when
  // that thread gets to them. Like the window, it is declared before the observer, which refers to
  // both, and so outlives it.
  std::vector<std::function<void()>> posted;
  const auto observer =
      shell::TaskbarObserver::create([&](std::function<void()> task) { posted.push_back(std::move(task)); });
  // Attaching hands over the current state directly, without posting a task.
  observer->attach(&window);
  ASSERT_EQ(window.shown, std::vector<TaskbarState>{TaskbarState{}});

  // The integer division gives percentages 0 to 9, the last from 999 / 100. The first change posts
  // a task, and the later ones find it still waiting.
  for (std::uint64_t chunk = 0; chunk < 1000; ++chunk)
    observer->emit_progress(
        {.slug = "a", .pct = static_cast<std::uint32_t>(chunk / 100), .downloaded = chunk, .total = 1000});
  ASSERT_EQ(posted.size(), 1U);
  // The task reads the state when it runs, not when it was posted, hence 9 and not 0.
  posted.front()();
  EXPECT_EQ(window.shown.back(), (TaskbarState{TaskbarMode::normal, 9}));

  observer->window_active(false);  // nothing to show for that alone
  observer->emit("download-ended", {{"slug", "a"}, {"outcome", "done"}});
  // Tasks that ran stay in the list, so 2 means one new post: once the first task has run, the
  // next change posts again.
  ASSERT_EQ(posted.size(), 2U);
  posted.back()();
  EXPECT_EQ(window.shown.back(), (TaskbarState{TaskbarMode::none, 0, true}));
  observer->window_active(true);  // shown at once: it runs on the window's thread
  EXPECT_EQ(window.shown.back(), TaskbarState{});
  // The default at attach, 9 percent, the attention and the default again; percentages 0 to 8 were
  // never handed over.
  EXPECT_EQ(window.shown.size(), 4U);
}
