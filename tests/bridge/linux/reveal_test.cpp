// Revealing an item is tried against real links on the file system, which
// this test makes the POSIX way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "support/temp_home.h"

namespace corvane::bridge {
namespace {

// opener.reveal shows only what lies in the launcher's data folder, wherever
// its links lead; anything else is refused before the file manager is asked.
TEST_F(HostTest, RevealShowsOnlyItemsInTheDataFolder) {
  namespace fs = std::filesystem;
  corvane::testing::TempHome home;
  const fs::path data = home.apps().parent_path();
  fs::create_directories(home.apps() / "notes");
  std::ofstream(home.apps() / "notes" / "Notes.exe") << "x";
  fs::create_symlink("/etc", home.apps() / "etc-link");
  fs::create_symlink("/usr/bin", home.apps() / "notes" / "bin");
  const auto reveal = [&](const std::string& path) {
    return send(Json{{"cmd", "opener.reveal"}, {"args", {{"path", path}}}}.dump());
  };
  const auto refused = [](const std::string& path) {
    return Json{
        {"err", "Not allowed to show " + path + ": only items in the launcher's data folder can be shown"}}
        .dump();
  };
  const std::string inside = (home.apps() / "notes" / "Notes.exe").string();
  EXPECT_EQ(reveal(inside), R"({"ok":null})");
  EXPECT_EQ(reveal((home.apps() / "notes" / "." / "Notes.exe").string()), R"({"ok":null})");
  EXPECT_EQ(reveal((home.apps() / "notes").string()), R"({"ok":null})");
  for (const std::string& path : {
           (home.apps() / "notes" / ".." / ".." / ".." / ".." / "etc" / "passwd").string(),
           (home.apps() / "etc-link" / "passwd").string(),
           (home.apps() / "notes" / "bin" / "sh").string(),
           data.string(),
           data.parent_path().string(),
           std::string("file:///etc/passwd/x"),
           std::string("smb://192.0.2.1/share/x"),
           std::string("javascript:alert(1)/x"),
           std::string("/usr/bin/xterm/x"),
           std::string("/etc/passwd"),
           std::string("/nowhere/at/all"),
           std::string("ms-settings:x/y"),
           std::string("notes/Notes.exe"),
           std::string(""),
       }) {
    EXPECT_EQ(reveal(path), refused(path)) << path;
  }
  // A missing item of the launcher's own gets the system's text.
  EXPECT_EQ(reveal((home.apps() / "gone.exe").string()),
            R"x({"err":"No such file or directory (os error 2)"})x");
  EXPECT_EQ(revealed, (std::vector<fs::path>{fs::canonical(inside), fs::canonical(inside),
                                             fs::canonical(home.apps() / "notes")}));
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace corvane::bridge
