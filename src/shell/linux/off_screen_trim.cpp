#include "shell/linux/off_screen_trim.h"

#include <malloc.h>

namespace corvane::shell {

OffScreenTrim::OffScreenTrim(GtkWindow* window, std::chrono::milliseconds delay, std::function<void()> trim)
    : window_(window), delay_(delay), trim_(std::move(trim)) {
  // GDK reports both ways a window leaves the screen as window states: a
  // window manager's minimise (the window unmapped by someone else) as
  // iconified, and the launcher's own hiding as withdrawn.
  state_handler_ = g_signal_connect(window_, "window-state-event",
                                    G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                                      static_cast<OffScreenTrim*>(self)->update(event->new_window_state);
                                      return FALSE;
                                    }),
                                    this);
}

OffScreenTrim::~OffScreenTrim() {
  cancel();
  g_signal_handler_disconnect(window_, state_handler_);
}

void OffScreenTrim::update(GdkWindowState state) {
  const bool off_screen = (state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
  if (off_screen == off_screen_) return;
  off_screen_ = off_screen;
  cancel();
  if (!off_screen_) return;
  // A moment later, not at once: a window minimised only to be restored
  // again (a glance at the desktop) keeps its heap for the work it resumes.
  timer_ = g_timeout_add(
      static_cast<guint>(delay_.count()),
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<OffScreenTrim*>(data);
        self->timer_ = 0;
        if (self->trim_) self->trim_();
        return G_SOURCE_REMOVE;
      },
      this);
}

void OffScreenTrim::cancel() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void OffScreenTrim::release_free_heap() {
  // glibc keeps freed memory of every arena (the main heap and those of the
  // worker threads) for reuse; malloc_trim hands the unused pages of all of
  // them back to the kernel. Takes a few milliseconds.
  ::malloc_trim(0);
}

}  // namespace corvane::shell
