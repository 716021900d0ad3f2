/*
 * Reports the window's active state to the shared observer and shows the attention flag that comes
 * back as the window's urgency hint.
 */
#include "shell/linux/attention_hint.h"

namespace corvane::shell {

AttentionHint::AttentionHint(GtkWindow* window, std::shared_ptr<TaskbarObserver> observer)
    : window_(window), observer_(std::move(observer)) {
  active_handler_ = g_signal_connect(
      window_, "notify::is-active", G_CALLBACK(+[](GtkWindow* changed, GParamSpec*, gpointer self) {
        static_cast<AttentionHint*>(self)->observer_->window_active(gtk_window_is_active(changed) != FALSE);
      }),
      this);
  // The signal only tells of changes, so the state at the start is reported by hand.
  observer_->window_active(gtk_window_is_active(window_) != FALSE);
  observer_->attach(this);
}

AttentionHint::~AttentionHint() {
  // Observer and signal handler both got a bare pointer to this object, so both ties end here.
  observer_->detach();
  g_signal_handler_disconnect(window_, active_handler_);
}

void AttentionHint::show_taskbar_state(const TaskbarState& state) {
  gtk_window_set_urgency_hint(window_, state.attention ? TRUE : FALSE);
}

}  // namespace corvane::shell
