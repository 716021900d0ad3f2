#include <windows.h>
// windows.h must come first.
#include <shlobj.h>

#include "platform/opener.h"
#include "platform/windows/shell_open.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target) {
  return win::shell_execute(win::widen(target), L"");
}

// The shell selects the item in a folder window itself: no command line is
// formed, so nothing in the path can be read as a switch of explorer.exe.
Result<void> reveal_in_file_manager(const std::filesystem::path& item) {
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(item.c_str());
  if (list == nullptr) return fail("Cannot show " + win::narrow(item.wstring()) + " in the file manager");
  const HRESULT shown = SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
  ILFree(list);
  if (FAILED(shown)) return fail("Cannot show " + win::narrow(item.wstring()) + " in the file manager");
  return {};
}

}  // namespace corvane::platform
