#pragma once
#include <optional>
#include <string>

#include "commands/uninstall_search.h"
#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

// What uninstall_app did after removing the app's folder. The page receives
// true, false or "manual_needed" (uninstall_reply).
enum class Uninstalled {
  FolderOnly,          // no name, or no entry near it
  UninstallerStarted,  // one entry was clearly the app's and its command runs
  ManualNeeded,        // entries came close but none clearly (look_up_uninstaller)
};
Json uninstall_reply(Uninstalled outcome);

// Ends the app's programs, removes its folder, and starts its registered
// uninstaller when `name` clearly finds one.
Result<Uninstalled> uninstall_app(const std::string& slug, const std::optional<std::string>& name);
// The same over a given set of uninstall entries (tests; the system's own above).
Result<Uninstalled> uninstall_app(const std::string& slug, const std::optional<std::string>& name,
                                  const UninstallEntrySource& entries);

}  // namespace corvane::commands
