/*
 * Asks Windows for the user's Local AppData folder and returns it with the second member of
 * WebViewFolders left empty, or an error with the HRESULT text.
 */
#include <windows.h>
// windows.h must come first.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/co_string.h"
#include "shell/web_view_folders.h"
#include "shell/windows/webview2_loader.h"

namespace corvane::shell {

Result<WebViewFolders> web_view_roots() {
  platform::win::CoString local;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, local.put());
  std::filesystem::path folder;
  if (SUCCEEDED(found) && local.get()) folder = local.get();
  // A success without a path has no failure code, so E_FAIL fills in.
  if (FAILED(found) || folder.empty())
    return fail("the Local AppData folder is unknown: " + win::hresult_text(FAILED(found) ? found : E_FAIL));
  return WebViewFolders{std::move(folder), {}};
}

}  // namespace corvane::shell
