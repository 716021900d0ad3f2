// Opening with the desktop's default handler goes through xdg-open, started
// with an argument vector (never a shell) and reaped by GLib. Revealing an
// item asks the file manager over D-Bus, without waiting for its answer.
#include "platform/opener.h"

#include <gio/gio.h>
#include <glib.h>

#include <memory>
#include <shared_mutex>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/spawn_lock.h"
#include "platform/linux/started_environment.h"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target) {
  // "--" is not understood by xdg-open, so a target that looks like an
  // option is refused instead of being passed on.
  if (target.empty() || target.front() == '-') return fail("Cannot open " + target);
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
  GError* error = nullptr;
  // g_spawn_async returns once the program has been executed.
  std::shared_lock starting(spawn_lock());
  // GLib takes the environment as gchar** but only reads it.
  const gboolean ok = g_spawn_async(
      nullptr, argv, const_cast<gchar**>(started_program_environment()),
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      nullptr, nullptr, nullptr, &error);
  const GlibPtr<GError> owned(error);
  if (!ok) return fail(owned->message);
  return {};
}

namespace {

// The file manager's answer, on the main loop: where none answered (no
// FileManager1 service, or it failed), the containing folder is opened.
void after_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  const GlibPtr<gchar> folder(static_cast<gchar*>(data));
  GError* error = nullptr;
  const GlibPtr<GVariant> reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  const GlibPtr<GError> owned(error);
  if (reply) return;
  (void)open_with_default_handler(folder.get());  // nothing is left to report the failure to
}

}  // namespace

Result<void> reveal_in_file_manager(const std::filesystem::path& item) {
  GError* error = nullptr;
  const GlibPtr<gchar> uri(g_filename_to_uri(item.c_str(), nullptr, &error));
  const GlibPtr<GError> no_uri(error);
  if (!uri) return fail(no_uri->message);
  const GlibPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  const GlibPtr<GError> no_bus(error);
  if (!bus) return open_with_default_handler(item.parent_path().string());
  const gchar* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, after_show_items,
                         g_strdup(item.parent_path().c_str()));
  return {};
}

}  // namespace corvane::platform
