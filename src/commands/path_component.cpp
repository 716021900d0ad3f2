/*
 * Decides whether a text may serve as a single file or folder name. The rules that hold on every
 * platform run first, and only a name that passes them goes on to check_platform_name. The Windows
 * test judges the spelling alone and looks at no disk.
 */
#include "commands/path_component.h"

#include <cctype>

namespace corvane::commands {

Result<void> check_path_component(std::string_view what, const std::string& value) {
  // The explicit length keeps the NUL in the set; built from the literal alone, the view would end
  // before it.
  constexpr std::string_view kSeparators("/\\:\0", 4);
  if (value.empty() || value == "." || value == ".." ||
      value.find_first_of(kSeparators) != std::string::npos) {
    return fail("Invalid " + std::string(what) + ": it must be a single file or folder name");
  }
  return check_platform_name(what, value);
}

bool is_windows_unsafe_name(std::string_view name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return true;
  // Cut at the first dot, so "con.tar.gz" is judged as "con"; the loop below makes "nul .txt"
  // count as "nul".
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul" || stem == "conin$" ||
      stem == "conout$") {
    return true;
  }
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  // "com" leaves an empty rest and "com10" two digits, so both pass as ordinary names.
  const std::string_view number = std::string_view(stem).substr(3);
  // A digit, or one of the superscript digits Windows also takes as a port
  // number (U+00B9, U+00B2, U+00B3 in UTF-8).
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace corvane::commands
