#pragma once
// The registered uninstaller of an app, found by display name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uninstall_entries.h"

namespace corvane::commands {

// Visits uninstall entries in search order (the system's registry by default;
// tests pass their own).
using UninstallEntrySource = std::function<void(const platform::UninstallVisitor&)>;

// How a display name stands to the app's name, both trimmed of white space
// and lower-cased:
//  - Exact: the same text ("Notes" for "notes").
//  - Suffixed: the name, a space, then only version and bitness words, each
//    separated by spaces: a version is digits with dots between them, "v"
//    in front allowed ("2", "2024", "1.2.3", "v2"); a bitness word is "x86",
//    "x64", "amd64", "arm64", "32-bit" or "64-bit", bare or in parentheses
//    ("Notes 2.4.1 (x64)", "Notes v2 64-bit").
//  - Looser: the display name begins with the name in any other way
//    ("Notes Pro", "NotesPlus" for "notes").
//  - None: anything else, also a display name shorter than the name.
enum class NameMatch { None, Looser, Suffixed, Exact };
NameMatch match_display_name(std::string_view name, std::string_view display_name);

// What the search found. Only an entry that gives a command (its quiet
// uninstall string if present, else its uninstall string) counts as a match.
struct UninstallLookup {
  enum class Outcome {
    Found,    // `command` is the one to run
    None,     // no entry is near the name
    Unclear,  // several suffixed matches, or only looser ones: the user decides
  };
  Outcome outcome = Outcome::None;
  std::string command;
};

// The first exact match in search order wins; else the one suffixed match;
// else Unclear when several suffixed or any looser matches exist. An entry
// without a command is passed over.
UninstallLookup look_up_uninstaller(const std::string& name,
                                    const UninstallEntrySource& entries = platform::visit_uninstall_entries);

// The command of look_up_uninstaller when it found one.
std::optional<std::string> find_uninstall_command(
    const std::string& name, const UninstallEntrySource& entries = platform::visit_uninstall_entries);

}  // namespace corvane::commands
