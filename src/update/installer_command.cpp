/*
 * Builds the command lines that start an NSIS or MSI installer and carry the application's startup
 * arguments through it. Both builders filter those arguments with can_forward, dropping refused
 * ones without an error, and each has its own quoting rules. Extra arguments are inserted
 * unchanged. join_parameters turns a list into one line and adds no quoting, so its elements must
 * already be quoted.
 */
#include "update/installer_command.h"

#include <algorithm>

namespace corvane::update {

Result<InstallMode> parse_install_mode(std::string_view text) {
  if (text.empty() || text == "passive") return InstallMode::Passive;
  if (text == "basicUi") return InstallMode::BasicUi;
  if (text == "quiet") return InstallMode::Quiet;
  return fail("unknown Windows install mode `" + std::string(text) + "`");
}

bool can_forward(std::string_view argument) {
  // A leading slash would read as an installer switch; one further in, as in `a/b`, is accepted.
  if (argument.starts_with('/')) return false;
  return std::ranges::none_of(argument, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '"' || u < 0x20 || u == 0x7F;
  });
}

std::optional<std::string> nsis_quote(std::string_view argument) {
  if (!can_forward(argument)) return std::nullopt;
  if (!argument.empty() && argument.find_first_of(" /") == std::string_view::npos)
    return std::string(argument);
  // No escaping is needed, because can_forward has already refused quotes. An empty argument
  // becomes `""` and so keeps its place.
  return "\"" + std::string(argument) + "\"";
}

// The result goes inside the quoted LAUNCHAPPARGS value, where two quotes stand for one. An empty
// argument therefore takes four, which read back as `""`.
std::string msi_quote(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped;
  for (const char c : argument) {
    if (c == '"') {
      escaped += "\"\"\"\"";
    } else {
      escaped += c;
    }
  }
  // For an option only the part after the first equals sign is wrapped: `--name=a b` becomes
  // `--name=""a b""`.
  const auto equals = escaped.find('=');
  if (escaped.starts_with('-') && equals != std::string::npos) {
    return escaped.substr(0, equals + 1) + "\"\"" + escaped.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + escaped + "\"\"";
}

std::vector<std::string> nsis_parameters(InstallMode mode, const std::vector<std::string>& startup_args,
                                         const std::vector<std::string>& extra_args, bool quote) {
  std::vector<std::string> out;
  if (mode == InstallMode::Quiet) out = {"/S", "/R"};
  if (mode == InstallMode::Passive) out = {"/P", "/R"};
  out.emplace_back("/UPDATE");
  out.emplace_back("/ARGS");
  for (const auto& arg : startup_args) {
    // With `quote` false the raw text is passed, but nsis_quote still decides whether it is
    // forwarded.
    if (auto quoted = nsis_quote(arg)) out.push_back(quote ? *quoted : arg);
  }
  out.insert(out.end(), extra_args.begin(), extra_args.end());
  return out;
}

std::vector<std::string> msi_parameters(InstallMode mode, const std::filesystem::path& package,
                                        const std::vector<std::string>& startup_args,
                                        const std::vector<std::string>& extra_args) {
  const char* display = mode == InstallMode::BasicUi ? "/qb+"
                        : mode == InstallMode::Quiet ? "/quiet"
                                                     : "/passive";
  std::vector<std::string> out = {"/i", "\"" + package.string() + "\"", display, "/promptrestart"};
  out.insert(out.end(), extra_args.begin(), extra_args.end());
  out.emplace_back("AUTOLAUNCHAPP=True");
  std::string joined;
  for (const auto& arg : startup_args) {
    if (!can_forward(arg)) continue;
    if (!joined.empty()) joined += ' ';
    joined += msi_quote(arg);
  }
  out.push_back("LAUNCHAPPARGS=\"" + joined + "\"");
  return out;
}

std::string msiexec_program(const std::optional<std::string>& system_root) {
  if (!system_root) return "msiexec.exe";
  return *system_root + "\\System32\\msiexec.exe";
}

std::string join_parameters(const std::vector<std::string>& parameters) {
  std::string out;
  for (const auto& p : parameters) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

}  // namespace corvane::update
