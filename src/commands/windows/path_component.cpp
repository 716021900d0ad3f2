#include "commands/path_component.h"

#include "commands/unicode_text.h"

namespace corvane {

Result<void> check_platform_name(std::string_view what, std::string_view name) {
  if (is_windows_unsafe_name(name)) {
    return fail("Invalid " + std::string(what) + ": Windows reserves this name or would change it");
  }
  return {};
}

std::string name_key(std::string_view name) { return lower_unicode(name); }

}  // namespace corvane
