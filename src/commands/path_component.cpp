#include "commands/path_component.h"

namespace corvane {

Result<void> check_path_component(std::string_view what, const std::string& value) {
  constexpr std::string_view kSeparators("/\\:\0", 4);
  if (value.empty() || value == "." || value == ".." ||
      value.find_first_of(kSeparators) != std::string::npos) {
    return fail("Invalid " + std::string(what) + ": it must be a single file or folder name");
  }
  return {};
}

}  // namespace corvane
