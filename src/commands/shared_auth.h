#pragma once
#include <string>

#include "core/result.h"

namespace corvane::commands {

// The sign-in file that installed apps read: <shared folder>/Corvane/auth.json.
Result<void> save_shared_auth(const std::string& token);
Result<void> clear_shared_auth();

}  // namespace corvane::commands
