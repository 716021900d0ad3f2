#include <windows.h>
// windows.h must come first.
#include <knownfolders.h>
#include <shlobj.h>

#include "core/build_config.h"
#include "platform/folders.h"
#include "platform/windows/co_string.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<std::filesystem::path> app_data_folder() {
  win::CoString folder;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, folder.put());
  if (FAILED(hr) || !folder.get()) return fail("unknown path");
  return std::filesystem::path(folder.get()) / win::widen(build::kIdentifier);
}

Result<std::filesystem::path> shared_auth_base() {
  const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (needed == 0) return fail("APPDATA not set");
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), needed);
  if (length == 0 || length >= needed) return fail("APPDATA not set");
  value.resize(length);
  // A value with an unpaired surrogate is not Unicode text and so not a usable folder name.
  if (!win::narrow_exact(value)) return fail("APPDATA not set");
  return std::filesystem::path(value);
}

}  // namespace corvane::platform
