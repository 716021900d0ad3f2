#include "update/installer_command.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

// The switches the NSIS stub reads from its command line, as its own scan
// does: arguments are split at spaces, one that begins with a double quote
// runs to the next double quote (there is no escape character), and a "/" at
// the start of an argument, quoted or not, begins a switch ("/S" ends at a
// space or the end; "/D=" takes the rest of the line).
std::vector<std::string> nsis_switches(std::string_view line) {
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    char seek = ' ';
    if (i < line.size() && line[i] == '"') {
      seek = '"';
      ++i;
    }
    if (i < line.size() && line[i] == '/') {
      if (line.substr(i).starts_with("/D=") && i >= 1 && line[i - 1] == ' ') {
        found.emplace_back("/D=");
        break;
      }
      const auto end = line.find(' ', i);
      const std::string_view word = line.substr(i, end == std::string_view::npos ? end : end - i);
      found.emplace_back(word);
    }
    i = line.find(seek, i);
    if (i == std::string_view::npos) break;
    ++i;
  }
  return found;
}

TEST(InstallerCommand, NsisQuoting) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {R"(C:\My Files\)", R"("C:\My Files\")"},  // NSIS has no escape: backslashes stay as they are
      {"corvane://auth?token=abc", "\"corvane://auth?token=abc\""},
      {R"(C:\dir\file)", R"(C:\dir\file)"},
      {R"(q" /S x)", std::nullopt},  // a double quote cannot be quoted
      {R"(say "hi")", std::nullopt},
      {"a\tb", std::nullopt},  // nor a control character
      {"a\nb", std::nullopt},
      {"x\x7f", std::nullopt},
      {"/S", std::nullopt},  // read as a switch even in quotes
      {"/D=C:\\x", std::nullopt},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(nsis_quote(argument), quoted) << argument;
}

// Whatever the launcher was started with, the installer gets no switch of it.
TEST(InstallerCommand, StartUpArgumentsNeverBecomeInstallerSwitches) {
  const std::vector<std::string> hostile = {
      R"(q" /S x)", R"(q\" /S x)", R"(q" /D=C:\evil)",          "/S", "/D=C:\\evil", "x /S",
      "a\r\n/S",    R"(" /S ")",   "corvane://auth?token=a /S",
  };
  for (const auto& arg : hostile) {
    const std::string line = join_parameters(nsis_parameters(InstallMode::BasicUi, {arg}, {}));
    EXPECT_EQ(nsis_switches(line), (std::vector<std::string>{"/UPDATE", "/ARGS"})) << line;
  }
  EXPECT_EQ(nsis_switches(join_parameters(nsis_parameters(InstallMode::Passive, {}, {}))),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
  // The scan itself finds what the old backslash escape let through.
  EXPECT_EQ(nsis_switches(R"(/UPDATE /ARGS "q\" /S x")"),
            (std::vector<std::string>{"/UPDATE", "/ARGS", "/S"}));
}

TEST(InstallerCommand, MsiQuoting) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("""")"},
      {"--flag", "--flag"},
      {"corvane://auth?token=abc", "corvane://auth?token=abc"},
      {"--mode=a b", R"(--mode=""a b"")"},
      {"two words", R"(""two words"")"},
      {"-x=a=b c", R"(-x=""a=b c"")"},  // split at the first equals sign only
      {"x=a b", R"(""x=a b"")"},        // no hyphen: quoted whole
      {R"(say"hi)", R"(""say""""hi"")"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(msi_quote(argument), quoted) << argument;
}

TEST(InstallerCommand, NsisParameters) {
  EXPECT_EQ(join_parameters(nsis_parameters(InstallMode::Passive, {}, {})), "/P /R /UPDATE /ARGS");
  EXPECT_EQ(join_parameters(nsis_parameters(InstallMode::Quiet, {}, {})), "/S /R /UPDATE /ARGS");
  EXPECT_EQ(join_parameters(nsis_parameters(InstallMode::BasicUi, {}, {})), "/UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {R"(C:\My Files\)", "q\"", "corvane://x"}, {"/D=extra"}),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", R"("C:\My Files\")", "\"corvane://x\"",
                                      "/D=extra"}));
  // Unquoted form, for a program that receives its arguments one by one; the
  // same arguments are dropped.
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {"a b", "/S"}, {}, false),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "a b"}));
}

TEST(InstallerCommand, MsiParameters) {
  const auto parameters =
      msi_parameters(InstallMode::Passive, "/tmp/u/Corvane-0.5.0-installer.msi", {"--mode=a b"}, {"EXTRA=1"});
  EXPECT_EQ(parameters, (std::vector<std::string>{"/i", "\"/tmp/u/Corvane-0.5.0-installer.msi\"", "/passive",
                                                  "/promptrestart", "EXTRA=1", "AUTOLAUNCHAPP=True",
                                                  R"(LAUNCHAPPARGS="--mode=""a b""")"}));
  EXPECT_EQ(msi_parameters(InstallMode::BasicUi, "p.msi", {}, {})[2], "/qb+");
  EXPECT_EQ(msi_parameters(InstallMode::Quiet, "p.msi", {"a", ""}, {}).back(), R"(LAUNCHAPPARGS="a """"")");
  EXPECT_EQ(msi_parameters(InstallMode::Quiet, "p.msi", {"say\"hi", "a", "b\nc"}, {}).back(),
            R"(LAUNCHAPPARGS="a")");
  EXPECT_EQ(msiexec_program(std::string(R"(C:\Windows)")), R"(C:\Windows\System32\msiexec.exe)");
  EXPECT_EQ(msiexec_program(std::nullopt), "msiexec.exe");
}

TEST(InstallerCommand, InstallModes) {
  EXPECT_EQ(parse_install_mode("passive"), InstallMode::Passive);
  EXPECT_EQ(parse_install_mode(""), InstallMode::Passive);
  EXPECT_EQ(parse_install_mode("basicUi"), InstallMode::BasicUi);
  EXPECT_EQ(parse_install_mode("quiet"), InstallMode::Quiet);
  EXPECT_EQ(parse_install_mode("Quiet").error(), "unknown Windows install mode `Quiet`");
}

}  // namespace
}  // namespace corvane::update
