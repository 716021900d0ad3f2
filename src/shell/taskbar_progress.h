#pragma once
// What the launcher's taskbar button shows of its downloads, decided from the
// download events the host sends to the page, the same way on every platform:
//   nothing while no download runs;
//   normal at the percentage while one runs;
//   paused at the last percentage while it waits to reconnect;
//   error at the last percentage after one failed, until the window is
//     activated or another download reports progress;
//   nothing again once a download is done, paused or cancelled.
// Independently of that, a download that ends done or failed while the window
// is not the active one asks for the user's attention until the window is
// activated. Each platform's window shows the state as its desktop does.
#include <cstdint>
#include <string_view>

#include "core/json.h"

namespace corvane::shell {

enum class TaskbarMode { none, normal, paused, error };

struct TaskbarState {
  TaskbarMode mode = TaskbarMode::none;
  std::uint32_t pct = 0;   // 0..100, meaningful unless mode is none
  bool attention = false;  // the window asks to be looked at
  bool operator==(const TaskbarState&) const = default;
};

// The rule above as a plain value: one thread at a time.
class TaskbarProgress {
 public:
  // A download-progress event's percentage.
  void progress(std::uint32_t pct);
  // Any other event the own commands send; those that do not concern
  // downloads change nothing.
  void event(std::string_view name, const Json& payload);
  // The window became the active one (true) or stopped being it (false).
  void window_active(bool active);

  const TaskbarState& state() const { return state_; }

 private:
  TaskbarState state_;
  bool window_active_ = true;  // a new window is shown in front
};

}  // namespace corvane::shell
