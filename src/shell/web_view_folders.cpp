#include "shell/web_view_folders.h"

#include <string>

namespace corvane::shell {

Result<WebViewFolders> web_view_folders(std::string_view identifier) {
  WebViewFolders folders = TRY(web_view_roots());
  // The identifier is UTF-8 text, which a path takes as such only as char8_t.
  const std::filesystem::path below =
      std::filesystem::path(std::u8string(identifier.begin(), identifier.end())) / "webview";
  if (!folders.data.empty()) folders.data /= below;
  if (!folders.cache.empty()) folders.cache /= below;
  return folders;
}

}  // namespace corvane::shell
