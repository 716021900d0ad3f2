#pragma once
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::platform {

// Starts the executable at `path` with no arguments, not waited for, no handle
// kept. Linux: made executable by its owner first, started in its own session.
Result<void> start_detached(const std::filesystem::path& path);

// Ends the running programs of an app folder: the processes whose program
// file lies in the folder (Linux: also scripts there run by an interpreter),
// waited for. Failures are ignored.
void end_app_processes(const std::filesystem::path& app_folder);

// Starts `command` through the command interpreter (cmd /C, /bin/sh -c)
// without waiting.
Result<void> start_shell_command(const std::string& command);

}  // namespace corvane::platform
