#pragma once
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvane {

// Accepts `value` only as exactly one file or folder name: not empty, not "."
// or "..", and without "/", "\", ":" or a NUL character (which the system
// would take as the end of the name). `what` names the argument in the refusal.
Result<void> check_path_component(std::string_view what, const std::string& value);

}  // namespace corvane
