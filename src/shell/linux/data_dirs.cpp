#include "shell/linux/data_dirs.h"

#include <glib.h>

namespace corvane::shell {

// GLib reads XDG_DATA_HOME / XDG_CACHE_HOME and falls back to ~/.local/share
// and ~/.cache as the XDG base-directory rules say.
std::filesystem::path webview_data_dir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(identifier) / "webview";
}

std::filesystem::path webview_cache_dir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_cache_dir()) / std::string(identifier) / "webview";
}

}  // namespace corvane::shell
