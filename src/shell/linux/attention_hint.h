#pragma once
// The taskbar state on Linux. Desktops there draw no progress on a window's
// task entry through GTK, so only the call for attention is shown: as the
// window's urgency hint, which the window manager shows its own way (a
// flashing or coloured entry, a badge) and which is taken back once the
// window is focused. The hint also tells the observer when the window
// becomes the active one or stops being it. Window thread only.
#include <gtk/gtk.h>

#include <memory>

#include "shell/taskbar_observer.h"

namespace corvane::shell {

class AttentionHint final : public TaskbarTarget {
 public:
  // Shows the observer's states on `window` until destroyed.
  AttentionHint(GtkWindow* window, std::shared_ptr<TaskbarObserver> observer);
  ~AttentionHint() override;
  AttentionHint(const AttentionHint&) = delete;
  AttentionHint& operator=(const AttentionHint&) = delete;

  void show_taskbar_state(const TaskbarState& state) override;

 private:
  GtkWindow* window_;
  std::shared_ptr<TaskbarObserver> observer_;
  gulong active_handler_ = 0;
};

}  // namespace corvane::shell
