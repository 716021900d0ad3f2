#pragma once
// Starting a fresh copy of the running launcher (process control's restart).
#include <string>
#include <vector>

#include "core/result.h"

namespace corvane::platform {

// Starts this executable again with `args` (program path first), not waited
// for. The caller then ends the current process.
Result<void> start_new_copy(const std::vector<std::string>& args);

}  // namespace corvane::platform
