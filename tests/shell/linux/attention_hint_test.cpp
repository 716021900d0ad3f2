// The launcher window's call for attention on Linux: the urgency hint a
// window manager reads from the X window, set when a download ends while the
// window is behind another one and taken back when the window is focused.
// Real GTK windows on the test display (Xvfb, no window manager: focus moves
// to a window as GTK presents it).
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) would break gtest's headers: they come after.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>

#include "shell/linux/attention_hint.h"

using namespace corvane;

namespace {

// Runs the main loop until `done` holds or five seconds have passed.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// The urgency flag as the window manager reads it from the X server.
bool x_urgency(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  gdk_display_sync(gdk_window_get_display(gdk));
  XWMHints* hints = XGetWMHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk));
  const bool urgent = hints != nullptr && (hints->flags & XUrgencyHint) != 0;
  if (hints != nullptr) XFree(hints);
  return urgent;
}

GtkWidget* shown_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_widget_show_all(window);
  wait_until([&] { return gtk_widget_get_mapped(window) != FALSE; });
  return window;
}

bool present_and_wait(GtkWidget* window) {
  gtk_window_present(GTK_WINDOW(window));
  return wait_until([&] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; });
}

}  // namespace

TEST(AttentionHint, AsksWhenADownloadEndsBehindAnotherWindowUntilFocused) {
  if (!gtk_init_check(nullptr, nullptr) || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    GTEST_SKIP() << "needs an X display (scripts/test runs the suites on Xvfb)";
  GtkWidget* launcher = shown_window();
  GtkWidget* other = shown_window();
  const auto observer = shell::TaskbarObserver::create([](std::function<void()> task) { task(); });
  std::optional<shell::AttentionHint> hint;
  hint.emplace(GTK_WINDOW(launcher), observer);

  // Ending in front asks nothing.
  ASSERT_TRUE(present_and_wait(launcher));
  observer->emit("download-ended", {{"slug", "a"}, {"outcome", "done"}});
  EXPECT_FALSE(x_urgency(launcher));

  // Behind another window, a failure asks; a pause would not.
  ASSERT_TRUE(present_and_wait(other));
  observer->emit("download-ended", {{"slug", "a"}, {"outcome", "paused"}});
  EXPECT_FALSE(x_urgency(launcher));
  observer->emit_progress({.slug = "a", .pct = 40, .downloaded = 40, .total = 100});
  observer->emit("download-ended", {{"slug", "a"}, {"outcome", "failed"}});
  EXPECT_TRUE(gtk_window_get_urgency_hint(GTK_WINDOW(launcher)));
  EXPECT_TRUE(x_urgency(launcher));

  // Focused, the window stops asking.
  ASSERT_TRUE(present_and_wait(launcher));
  EXPECT_FALSE(x_urgency(launcher));

  hint.reset();
  gtk_widget_destroy(other);
  gtk_widget_destroy(launcher);
}
