#pragma once
// What the launcher gives back while its window is off screen on Linux.
// WebKitGTK already treats a minimised or hidden window's page as hidden:
// the page stops rendering, its timers are throttled, and the drawing area
// drops its backing store after a few seconds. What stays is the heap the
// launcher's own process freed but the C library keeps for reuse: once the
// window has been off screen for a while, that goes back to the system.
// Window thread only.
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace corvane::shell {

class OffScreenTrim {
 public:
  // Watches `window` (minimised, or hidden: not on screen) until destroyed;
  // `trim` runs once each time the window has been off screen for `delay`
  // without coming back.
  OffScreenTrim(GtkWindow* window, std::chrono::milliseconds delay, std::function<void()> trim);
  ~OffScreenTrim();
  OffScreenTrim(const OffScreenTrim&) = delete;
  OffScreenTrim& operator=(const OffScreenTrim&) = delete;

  bool off_screen() const { return off_screen_; }

  // The launcher's own trim: the C library's free heap back to the system.
  static void release_free_heap();

 private:
  void update(GdkWindowState state);
  void cancel();

  GtkWindow* window_;
  std::chrono::milliseconds delay_;
  std::function<void()> trim_;
  bool off_screen_ = false;
  gulong state_handler_ = 0;
  guint timer_ = 0;
};

}  // namespace corvane::shell
