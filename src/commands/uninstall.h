#pragma once
#include <optional>
#include <string>

#include "commands/uninstall_search.h"
#include "core/result.h"

namespace corvane::commands {

// Ends the app's programs, removes its folder, and starts its registered
// uninstaller when `name` finds one. True when an uninstaller was started.
Result<bool> uninstall_app(const std::string& slug, const std::optional<std::string>& name);
// The same over a given set of uninstall entries (tests; the system's own above).
Result<bool> uninstall_app(const std::string& slug, const std::optional<std::string>& name,
                           const UninstallEntrySource& entries);

}  // namespace corvane::commands
