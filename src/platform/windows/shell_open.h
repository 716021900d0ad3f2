#pragma once
// Starting the launcher's own installer for an update: through the shell's
// "open" verb, so that an installer that asks for administrator rights gets
// the usual elevation prompt.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::platform::win {

// The shell's "open" verb on `target` with `parameters` (may be empty), no
// working folder, shown normally; returns once the shell has started it, so
// the process may exit right after. Fails with the system's text when the
// shell refuses. Any thread: COM is set up on it for the call when needed.
Result<void> shell_execute(const std::wstring& target, const std::wstring& parameters);

// shell_execute() on a program with its parameters.
Result<void> shell_open(const std::filesystem::path& program, const std::string& parameters);

// msiexec.exe in the System32 folder of %SYSTEMROOT%, or just "msiexec.exe"
// when the variable is missing or not valid Unicode.
std::filesystem::path msiexec_path();

}  // namespace corvane::platform::win
