#include "commands/path_component.h"

#include <cctype>

namespace corvane {

Result<void> check_path_component(std::string_view what, const std::string& value) {
  constexpr std::string_view kSeparators("/\\:\0", 4);
  if (value.empty() || value == "." || value == ".." ||
      value.find_first_of(kSeparators) != std::string::npos) {
    return fail("Invalid " + std::string(what) + ": it must be a single file or folder name");
  }
  return check_platform_name(what, value);
}

bool is_windows_unsafe_name(std::string_view name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return true;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace corvane
