#pragma once
// Watches the own commands' events for the taskbar button. The events come
// from the download workers, a progress event for every chunk; the observer
// keeps the TaskbarProgress rule up to date under a lock and hands a changed
// state to the window on its thread, one hand-over for any number of changes
// made before the window gets to it.
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "commands/event_sink.h"
#include "shell/taskbar_progress.h"

namespace corvane::shell {

// Each platform's window: shows a state (window thread only).
class TaskbarTarget {
 public:
  virtual ~TaskbarTarget() = default;
  virtual void show_taskbar_state(const TaskbarState& state) = 0;
};

class TaskbarObserver final : public commands::EventSink,
                              public std::enable_shared_from_this<TaskbarObserver> {
 public:
  // `post` runs a task on the window's thread (bridge::run_on_main).
  using Post = std::function<void(std::function<void()>)>;
  static std::shared_ptr<TaskbarObserver> create(Post post);

  // Any thread.
  void emit(std::string_view event, const Json& payload) override;
  void emit_progress(const commands::DownloadProgress& progress) override;

  // Window thread only. The window shows states from attach() until
  // detach(); attach() shows the current one at once.
  void attach(TaskbarTarget* target);
  void detach() { target_ = nullptr; }
  void window_active(bool active);

 private:
  explicit TaskbarObserver(Post post) : post_(std::move(post)) {}
  // Tells the rule something under the lock; posts a show() if that changed
  // the state and none is pending.
  template <class Change>
  void update(const Change& change);
  void show();

  Post post_;
  TaskbarTarget* target_ = nullptr;  // window thread only
  std::mutex mutex_;
  TaskbarProgress progress_;   // guarded by mutex_
  bool show_pending_ = false;  // guarded by mutex_: a show() is posted
};

}  // namespace corvane::shell
