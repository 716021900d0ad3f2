#include "shell/taskbar_observer.h"

namespace corvane::shell {

std::shared_ptr<TaskbarObserver> TaskbarObserver::create(Post post) {
  return std::shared_ptr<TaskbarObserver>(new TaskbarObserver(std::move(post)));
}

template <class Change>
void TaskbarObserver::update(const Change& change) {
  {
    std::lock_guard lock(mutex_);
    const TaskbarState before = progress_.state();
    change(progress_);
    // Most chunks leave the percentage as it was: nothing to hand over.
    if (progress_.state() == before || show_pending_) return;
    show_pending_ = true;
  }
  // Posted without the lock: on the window's thread (a queued download
  // cancelled there ends there) the task runs at once and takes it.
  post_([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->show();
  });
}

void TaskbarObserver::emit(std::string_view event, const Json& payload) {
  update([&](TaskbarProgress& progress) { progress.event(event, payload); });
}

void TaskbarObserver::emit_progress(const commands::DownloadProgress& progress) {
  update([&](TaskbarProgress& rule) { rule.progress(progress.pct); });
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
