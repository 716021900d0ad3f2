// The launcher window's watch for being off screen on Linux: real GTK
// windows on the test display (Xvfb, no window manager). A window manager
// minimises a window by unmapping it from its own connection; a second X
// connection here does the same, so GTK sees exactly what it sees on a
// desktop.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) would break gtest's headers: they come after.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>

#include "shell/linux/off_screen_trim.h"

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// Runs the main loop until `done` holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// Minimises or restores `window` the way a window manager does.
class WindowManager {
 public:
  WindowManager() : display_(XOpenDisplay(nullptr)) {}
  ~WindowManager() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  void minimise(GtkWidget* window) {
    XUnmapWindow(display_, GDK_WINDOW_XID(gtk_widget_get_window(window)));
    XFlush(display_);
  }
  void restore(GtkWidget* window) {
    XMapWindow(display_, GDK_WINDOW_XID(gtk_widget_get_window(window)));
    XFlush(display_);
  }

 private:
  Display* display_;
};

}  // namespace

TEST(OffScreenTrim, TrimsOnceAWindowStaysMinimisedOrHiddenAndNotWhenItComesBackSooner) {
  if (!gtk_init_check(nullptr, nullptr) || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    GTEST_SKIP() << "needs an X display (scripts/test runs the suites on Xvfb)";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_widget_show_all(window);
  // GTK's own map request reaches the server before the other client's unmap.
  gdk_display_sync(gdk_display_get_default());
  WindowManager manager;

  int trims = 0;
  std::optional<shell::OffScreenTrim> watch;
  watch.emplace(GTK_WINDOW(window), 50ms, [&] { ++trims; });
  EXPECT_FALSE(watch->off_screen());

  // Minimised and left there: one trim, however long it stays.
  manager.minimise(window);
  ASSERT_TRUE(wait_until([&] { return trims == 1; })) << "off screen: " << watch->off_screen();
  wait_until([] { return false; }, 300ms);
  EXPECT_EQ(trims, 1);
  manager.restore(window);
  ASSERT_TRUE(wait_until([&] { return !watch->off_screen(); }));

  // Hidden by the launcher itself: the same.
  gtk_widget_hide(window);
  ASSERT_TRUE(wait_until([&] { return trims == 2; }));
  gtk_widget_show(window);
  ASSERT_TRUE(wait_until([&] { return !watch->off_screen(); }));
  gdk_display_sync(gdk_display_get_default());

  // Back before the delay has passed: nothing is trimmed.
  watch.reset();
  trims = 0;
  watch.emplace(GTK_WINDOW(window), 2s, [&] { ++trims; });
  manager.minimise(window);
  ASSERT_TRUE(wait_until([&] { return watch->off_screen(); }));
  manager.restore(window);
  ASSERT_TRUE(wait_until([&] { return !watch->off_screen(); }));
  wait_until([] { return false; }, 2500ms);
  EXPECT_EQ(trims, 0);

  watch.reset();
  gtk_widget_destroy(window);
}
