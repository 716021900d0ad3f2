// Opening with the desktop's default handler goes through xdg-open, started
// with an argument vector (never a shell) and reaped by GLib.
#include "platform/opener.h"

#include <glib.h>

#include <memory>
#include <shared_mutex>

#include "platform/linux/spawn_lock.h"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target) {
  // "--" is not understood by xdg-open, so a target that looks like an
  // option is refused instead of being passed on.
  if (target.empty() || target.front() == '-') return fail("Cannot open " + target);
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
  GError* error = nullptr;
  // g_spawn_async returns once the program has been executed.
  std::shared_lock starting(spawn_lock());
  const gboolean ok = g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      nullptr, nullptr, nullptr, &error);
  if (!ok) {
    std::unique_ptr<GError, decltype(&g_error_free)> owned(error, &g_error_free);
    return fail(owned->message);
  }
  return {};
}

}  // namespace corvane::platform
