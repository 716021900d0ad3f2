#include "shell/taskbar_observer.h"

namespace corvane::shell {

std::shared_ptr<TaskbarObserver> TaskbarObserver::create(Post post) {
  return std::shared_ptr<TaskbarObserver>(new TaskbarObserver(std::move(post)));
}

void TaskbarObserver::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  const TaskbarState before = progress_.state();
  progress_.event(event, payload);
  changed_locked(before);
}

void TaskbarObserver::emit_progress(const commands::DownloadProgress& progress) {
  std::lock_guard lock(mutex_);
  const TaskbarState before = progress_.state();
  progress_.progress(progress.pct);
  changed_locked(before);
}

void TaskbarObserver::changed_locked(const TaskbarState& before) {
  // Most chunks leave the percentage as it was: nothing to hand over.
  if (progress_.state() == before || show_pending_) return;
  show_pending_ = true;
  post_([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->show();
  });
}

void TaskbarObserver::show() {
  TaskbarState state;
  {
    std::lock_guard lock(mutex_);
    show_pending_ = false;
    state = progress_.state();
  }
  if (target_ != nullptr) target_->show_taskbar_state(state);
}

void TaskbarObserver::attach(TaskbarTarget* target) {
  target_ = target;
  show();
}

void TaskbarObserver::window_active(bool active) {
  {
    std::lock_guard lock(mutex_);
    const TaskbarState before = progress_.state();
    progress_.window_active(active);
    if (progress_.state() == before) return;
  }
  show();
}

}  // namespace corvane::shell
