#include "platform/uninstall_entries.h"

#include <windows.h>

#include <array>
#include <vector>

#include "platform/windows/handles.h"
#include "platform/windows/registry_value.h"

namespace corvane::platform {
namespace {

struct Location {
  HKEY root;
  const wchar_t* path;
};

// Searched in this order. The launcher is a 64-bit process, so without a view
// flag the first two read the 64-bit view and the third the 32-bit programs.
const std::array kLocations{
    Location{HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    Location{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    Location{HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
};

win::UniqueKey open_key(HKEY parent, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return win::UniqueKey(key);
}

// A value counts only when it exists and has a string type; any failure to
// read it makes it absent, so registry trouble narrows the search and never fails it.
std::optional<std::string> read_string(HKEY key, const wchar_t* name) {
  std::vector<std::uint8_t> data;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG status =
        RegQueryValueExW(key, name, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    if (status == ERROR_SUCCESS && (!data.empty() || size == 0)) {
      data.resize(size);
      return win::decode_registry_string(type, data);
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    // The value may grow between the two calls; ask again with the new size.
    data.resize(size + 2);
  }
  return std::nullopt;
}

// Returns false when the visitor asked to stop.
bool visit_location(const Location& location, const UninstallVisitor& visit) {
  const auto parent = open_key(location.root, location.path);
  if (!parent) return true;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD name_length = 256;
    const LONG status =
        RegEnumKeyExW(parent.get(), index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status != ERROR_SUCCESS) continue;
    const auto entry_key = open_key(parent.get(), name);
    if (!entry_key) continue;
    UninstallEntry entry{
        read_string(entry_key.get(), L"DisplayName"),
        read_string(entry_key.get(), L"QuietUninstallString"),
        read_string(entry_key.get(), L"UninstallString"),
    };
    if (!visit(entry)) return false;
  }
}

}  // namespace

void visit_uninstall_entries(const UninstallVisitor& visit) {
  for (const auto& location : kLocations)
    if (!visit_location(location, visit)) return;
}

}  // namespace corvane::platform
