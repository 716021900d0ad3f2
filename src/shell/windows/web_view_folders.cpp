#include <windows.h>
// windows.h must come first.
#include <knownfolders.h>
#include <shlobj.h>

#include "shell/web_view_folders.h"
#include "shell/windows/webview2_loader.h"

namespace corvane::shell {

Result<WebViewFolders> web_view_roots() {
  PWSTR local = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local);
  std::filesystem::path folder;
  if (SUCCEEDED(found) && local) folder = local;
  CoTaskMemFree(local);
  if (FAILED(found) || folder.empty())
    return fail("the Local AppData folder is unknown: " + win::hresult_text(FAILED(found) ? found : E_FAIL));
  return WebViewFolders{std::move(folder), {}};
}

}  // namespace corvane::shell
