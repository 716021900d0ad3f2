#include "commands/uninstall_search.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

using platform::UninstallEntry;

// Three locations flattened in search order: the user's, the machine's, the
// machine's 32-bit ones.
const std::vector<UninstallEntry> kEntries = {
    {"Notepad++", std::nullopt, "user-notepad"},
    {"Notes 2.4.1", "user-notes-quiet", "user-notes"},
    {"Paint Shop", std::nullopt, std::nullopt},
    {std::nullopt, "no-name-quiet", "no-name"},
    {"Notes 2.4.1", "machine-notes-quiet", "machine-notes"},
    {"Paint Shop Pro", std::nullopt, "machine-paint"},
    {"\xc3\x89"
     "DITEUR \xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91 \xd0\x96\xd0\xa3\xd0\xa0",
     std::nullopt, "machine-editor"},
    {"Tools", "wow-tools-quiet", std::nullopt},
};

UninstallEntrySource source_of(const std::vector<UninstallEntry>& entries) {
  return [&entries](const platform::UninstallVisitor& visit) {
    for (const auto& entry : entries) {
      if (!visit(entry)) return;
    }
  };
}

TEST(FindUninstallCommand, FirstMatchingEntryInSearchOrder) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"notes", "user-notes-quiet"},      // prefix, any letter case; quiet string preferred
      {"Notes 2", "user-notes-quiet"},    // the user's entry before the machine's
      {"Notes 2.4.1 Pro", std::nullopt},  // the display name may be longer, never shorter
      {"Note", "user-notepad"},           // a short name takes the first entry it begins
      {"NOTEPAD++", "user-notepad"},      // only UninstallString: that one
      {"paint", "machine-paint"},         // entries without strings are passed over
      {"tools", "wow-tools-quiet"},       // the search reaches the last location
      {"\xc3\xa9"
       "diteur \xcf\x83\xce\xbf\xcf\x86",
       "machine-editor"},  // beyond ASCII
      {"\xc3\x89"
       "DITEUR \xce\xa3\xce\x9f\xce\xa6",
       "machine-editor"},
      {"no-name", std::nullopt},  // entries without a display name never match
      {"Zed", std::nullopt},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(find_uninstall_command(name, source_of(kEntries)), expected) << name;
}

TEST(FindUninstallCommand, LinuxHasNoRegisteredUninstallers) {
  EXPECT_EQ(find_uninstall_command("a"), std::nullopt);
  EXPECT_EQ(find_uninstall_command(""), std::nullopt);
}

}  // namespace
}  // namespace corvane::commands
