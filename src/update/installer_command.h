#pragma once
// The command lines that start an update installer: the NSIS installer with
// its update switches, msiexec with the package, or a Linux installer with the
// NSIS-style arguments. Pure functions over plain values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvane::update {

enum class InstallMode { BasicUi, Quiet, Passive };

// "basicUi", "quiet", "passive"; an empty text means the default, passive.
Result<InstallMode> parse_install_mode(std::string_view text);

// Quotes one argument for the NSIS installer's command line: the usual
// Windows rule, with a slash as one more reason to quote.
std::string nsis_quote(std::string_view argument);

// Quotes one argument for the text of the MSI property LAUNCHAPPARGS.
std::string msi_quote(std::string_view argument);

// The NSIS switches, "/UPDATE", "/ARGS", the start-up arguments (quoted with
// nsis_quote when `quote` is set) and the extra installer arguments unchanged.
std::vector<std::string> nsis_parameters(InstallMode mode, const std::vector<std::string>& startup_args,
                                         const std::vector<std::string>& extra_args, bool quote = true);

// "/i", the quoted package path, the display switch, "/promptrestart", the
// extra arguments, "AUTOLAUNCHAPP=True", LAUNCHAPPARGS="<quoted start-up args>".
std::vector<std::string> msi_parameters(InstallMode mode, const std::filesystem::path& package,
                                        const std::vector<std::string>& startup_args,
                                        const std::vector<std::string>& extra_args);

// `<system root>\System32\msiexec.exe`, or just "msiexec.exe" without one.
std::string msiexec_program(const std::optional<std::string>& system_root);

// The parameters as one text, separated by single spaces.
std::string join_parameters(const std::vector<std::string>& parameters);

}  // namespace corvane::update
