#pragma once
// Starting the launcher's own update installer, the way the desktop starts a
// program the user opens. Not waited for; the launcher exits right after.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvane::platform {

struct InstallerStart {
  std::filesystem::path program;
  // One entry per argument, unquoted: what the program receives (Linux).
  std::vector<std::string> arguments;
  // The same arguments already quoted and joined into one command-line text:
  // what ShellExecuteW takes as its parameters (Windows).
  std::string parameters;
};

// Windows: ShellExecuteW with the `open` verb, no working directory, a normally
// shown window; an elevation prompt may come up. Linux: the program itself,
// started with `arguments` in a new session with standard input from /dev/null.
// Fails when the start request cannot be made at all.
Result<void> start_installer(const InstallerStart& start);

}  // namespace corvane::platform
