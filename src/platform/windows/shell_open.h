#pragma once
// Starting the launcher's own installer for an update: through the shell's
// "open" verb, so that an installer that asks for administrator rights gets
// the usual elevation prompt.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::platform::win {

// ShellExecuteW(open, program, parameters), no working folder, shown
// normally. Fails with the system's text when the shell refuses at once.
Result<void> shell_open(const std::filesystem::path& program, const std::string& parameters);

// msiexec.exe in the System32 folder of %SYSTEMROOT%, or just "msiexec.exe"
// when the variable is missing or not valid Unicode.
std::filesystem::path msiexec_path();

}  // namespace corvane::platform::win
