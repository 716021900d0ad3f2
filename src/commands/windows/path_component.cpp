#include "commands/path_component.h"

#include <windows.h>

#include <string>

#include "commands/unicode_text.h"
#include "platform/windows/wide.h"

namespace corvane::commands {

Result<void> check_platform_name(std::string_view what, std::string_view name) {
  if (is_windows_unsafe_name(name)) {
    return fail("Invalid " + std::string(what) + ": Windows reserves this name or would change it");
  }
  return {};
}

std::string name_key(std::string_view name) {
  // Two names are one claim when either casing makes them one: the file
  // system's own table is not known here exactly ("ſ" and "s", "ı" and "i"
  // differ in lower case but meet in upper case), and a claim too many only
  // refuses a second download of a name that may be the same file. So the
  // lower-case form is upper-cased by the Unicode rules as well.
  const std::wstring wide = platform::win::widen(lower_unicode(name));
  if (wide.empty()) return {};
  std::wstring upper(wide.size() * 2, L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING,
                                   wide.data(), static_cast<int>(wide.size()), upper.data(),
                                   static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return lower_unicode(name);
  upper.resize(static_cast<size_t>(length));
  return platform::win::narrow(upper);
}

}  // namespace corvane::commands
