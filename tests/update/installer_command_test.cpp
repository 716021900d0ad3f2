#include "update/installer_command.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

TEST(InstallerCommand, NsisQuoting) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {R"(C:\My Files\)", R"("C:\My Files\\")"},
      {"corvane://auth?token=abc", "\"corvane://auth?token=abc\""},
      {"a\tb", "\"a\tb\""},
      {R"(C:\dir\file)", R"(C:\dir\file)"},  // backslashes alone stay as they are
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"(a\\\"b)"},    // a run before a quote is doubled plus one
      {R"(end\\)", R"(end\\)"},    // unquoted: the trailing run is left alone
      {R"(/x\\)", R"("/x\\\\")"},  // quoted: the trailing run is doubled
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(nsis_quote(argument), quoted) << argument;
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
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {R"(C:\My Files\)", "corvane://x"}, {"/D=extra"}),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", R"("C:\My Files\\")", "\"corvane://x\"",
                                      "/D=extra"}));
  // Unquoted form, for a program that receives its arguments one by one.
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {"a b"}, {}, false),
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
