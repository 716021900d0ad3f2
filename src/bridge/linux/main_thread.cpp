/*
 * Hands tasks to GLib's default main context, at once or after a delay. GLib's C callbacks carry a
 * single pointer, so each task is moved to the heap and the destroy notify deletes it once GLib is
 * done with it.
 */
#include "bridge/main_thread.h"

#include <glib.h>

#include <memory>

namespace corvane::bridge {

void run_on_main(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  // When the calling thread owns the default context, GLib runs the task before this call returns.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Ends the timeout after one run; otherwise it would fire again after every further delay.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace corvane::bridge
