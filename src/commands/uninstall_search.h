#pragma once
// The registered uninstaller of an app, found by display name.
#include <functional>
#include <optional>
#include <string>

#include "platform/uninstall_entries.h"

namespace corvane::commands {

// Visits uninstall entries in search order (the system's registry by default;
// tests pass their own).
using UninstallEntrySource = std::function<void(const platform::UninstallVisitor&)>;

// The command of the first entry whose lower-cased display name begins with
// the lower-cased `name`: its quiet uninstall string if present, else its
// uninstall string. Matching entries with neither are passed over.
std::optional<std::string> find_uninstall_command(
    const std::string& name, const UninstallEntrySource& entries = platform::visit_uninstall_entries);

}  // namespace corvane::commands
