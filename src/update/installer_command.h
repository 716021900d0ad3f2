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

// Whether a start-up argument can be handed to an installer at all. NSIS
// reads its command line with no escape character: a double quote always
// ends a quoted argument, and a "/" at the start of any argument, quoted or
// not, is read as one of its own switches ("/S", "/D="). So an argument with
// a double quote or a control character, or one that begins with "/", is
// never forwarded (to msiexec neither, so that one rule holds for both).
bool can_forward(std::string_view argument);

// Quotes one argument for the NSIS installer's command line: in double
// quotes when it is empty or holds a space, a tab or a slash, otherwise as
// it is; backslashes are plain characters to NSIS. Nothing for an argument
// that can_forward refuses.
std::optional<std::string> nsis_quote(std::string_view argument);

// Quotes one argument for the text of the MSI property LAUNCHAPPARGS.
std::string msi_quote(std::string_view argument);

// The NSIS switches, "/UPDATE", "/ARGS", the start-up arguments that
// can_forward (quoted with nsis_quote when `quote` is set) and the extra
// installer arguments unchanged.
std::vector<std::string> nsis_parameters(InstallMode mode, const std::vector<std::string>& startup_args,
                                         const std::vector<std::string>& extra_args, bool quote = true);

// "/i", the quoted package path, the display switch, "/promptrestart", the
// extra arguments, "AUTOLAUNCHAPP=True", LAUNCHAPPARGS="<quoted start-up args>"
// (those that can_forward).
std::vector<std::string> msi_parameters(InstallMode mode, const std::filesystem::path& package,
                                        const std::vector<std::string>& startup_args,
                                        const std::vector<std::string>& extra_args);

// `<system root>\System32\msiexec.exe`, or just "msiexec.exe" without one.
std::string msiexec_program(const std::optional<std::string>& system_root);

// The parameters as one text, separated by single spaces.
std::string join_parameters(const std::vector<std::string>& parameters);

}  // namespace corvane::update
