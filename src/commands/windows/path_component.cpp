#include "commands/path_component.h"

#include <windows.h>

#include <string>

#include "commands/unicode_text.h"
#include "platform/windows/wide.h"

namespace corvane {

Result<void> check_platform_name(std::string_view what, std::string_view name) {
  if (is_windows_unsafe_name(name)) {
    return fail("Invalid " + std::string(what) + ": Windows reserves this name or would change it");
  }
  return {};
}

std::string name_key(std::string_view name) {
  // NTFS compares names by upper-casing each UTF-16 unit through its own
  // table; the invariant locale's simple upper-casing follows it ("ſ" and
  // "s" become "S", "ı" and "i" become "I"), where lower-casing would keep
  // such pairs apart.
  const std::wstring wide = platform::win::widen(name);
  if (wide.empty()) return {};
  std::wstring upper(wide.size(), L'\0');
  const int length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                    upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return lower_unicode(name);
  upper.resize(static_cast<size_t>(length));
  return platform::win::narrow(upper);
}

}  // namespace corvane
