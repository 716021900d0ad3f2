#include "commands/uninstall_search.h"

#include "commands/unicode_text.h"

namespace corvane::commands {

std::optional<std::string> find_uninstall_command(const std::string& name,
                                                  const UninstallEntrySource& entries) {
  const std::string needle = lower_unicode(name);
  std::optional<std::string> command;
  entries([&](const platform::UninstallEntry& entry) {
    if (!entry.display_name || !lower_unicode(*entry.display_name).starts_with(needle)) return true;
    if (entry.quiet_uninstall_string) {
      command = entry.quiet_uninstall_string;
    } else if (entry.uninstall_string) {
      command = entry.uninstall_string;
    }
    return !command;  // stop at the first entry that gives a command
  });
  return command;
}

}  // namespace corvane::commands
