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
  // The shell needs COM on the calling thread; a thread that already has it
  // keeps its own set-up.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(item.c_str());
  const HRESULT shown = list != nullptr ? SHOpenFolderAndSelectItems(list, 0, nullptr, 0) : E_FAIL;
  if (list != nullptr) ILFree(list);
  if (SUCCEEDED(com)) CoUninitialize();
  if (FAILED(shown)) return fail("Cannot show " + win::narrow(item.wstring()) + " in the file manager");
  return {};
}

}  // namespace corvane::platform
