#include "commands/path_component.h"

namespace corvane::commands {

// Linux keeps every name that passed the common checks as given.
Result<void> check_platform_name(std::string_view, std::string_view) { return {}; }

std::string name_key(std::string_view name) { return std::string(name); }

}  // namespace corvane::commands
