#include "shell/web_view_folders.h"

#include <glib.h>

namespace corvane::shell {

// GLib reads XDG_DATA_HOME / XDG_CACHE_HOME and falls back to ~/.local/share
// and ~/.cache as the XDG base-directory rules say.
Result<WebViewFolders> web_view_roots() {
  return WebViewFolders{g_get_user_data_dir(), g_get_user_cache_dir()};
}

}  // namespace corvane::shell
