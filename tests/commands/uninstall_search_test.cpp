#include "commands/uninstall_search.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

using platform::UninstallEntry;
using Outcome = UninstallLookup::Outcome;

UninstallEntrySource source_of(const std::vector<UninstallEntry>& entries) {
  return [&entries](const platform::UninstallVisitor& visit) {
    for (const auto& entry : entries) {
      if (!visit(entry)) return;
    }
  };
}

TEST(MatchDisplayName, ExactSuffixedLooserOrNone) {
  const struct {
    const char* name;
    const char* display;
    NameMatch expected;
  } cases[] = {
      {"Notes", "Notes", NameMatch::Exact},
      {" notes ", "NOTES\t", NameMatch::Exact},  // trimmed, any letter case
      {"\xc3\xa9"
       "diteur",
       "\xc3\x89"
       "DITEUR",
       NameMatch::Exact},  // beyond ASCII
      {"Notes", "Notes 2", NameMatch::Suffixed},
      {"Notes", "Notes 2.4.1", NameMatch::Suffixed},
      {"Notes", "Notes v2", NameMatch::Suffixed},
      {"Notes", "Notes 2024", NameMatch::Suffixed},
      {"Notes", "Notes (x64)", NameMatch::Suffixed},
      {"Notes", "Notes 2.4.1 (64-bit)", NameMatch::Suffixed},
      {"Notes", "Notes 1.0 x86", NameMatch::Suffixed},
      {"Notes", "Notes arm64", NameMatch::Suffixed},
      {"Note", "NoteTaker Pro", NameMatch::Looser},  // a shorter name is never taken for a longer one
      {"Note", "Notes", NameMatch::Looser},
      {"Notes", "Notes Pro", NameMatch::Looser},
      {"Notes", "Notes 2.4.1 Pro", NameMatch::Looser},
      {"Notes", "Notes2", NameMatch::Looser},
      {"Notes", "Notes  2", NameMatch::Looser},  // one space between words
      {"Notes", "Notes 2.", NameMatch::Looser},
      {"Notes", "Notes 1..2", NameMatch::Looser},
      {"Notes", "Notes (x64", NameMatch::Looser},
      {"Notes", "Notes ()", NameMatch::Looser},
      {"Notes 2.4.1 Pro", "Notes 2.4.1", NameMatch::None},  // the display name is never shorter
      {"Notes", "Paint", NameMatch::None},
      {"", "Notes", NameMatch::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match_display_name(c.name, c.display), c.expected) << c.name << " / " << c.display;
}

TEST(LookUpUninstaller, TakesOnlyAClearMatchInSearchOrder) {
  // Three locations flattened in search order: the user's, the machine's, the
  // machine's 32-bit ones.
  const std::vector<UninstallEntry> entries = {
      {"NoteTaker Pro", "user-notetaker-quiet", "user-notetaker"},
      {"Notes 2.4.1", std::nullopt, "user-notes-2"},
      {"Paint Shop", std::nullopt, std::nullopt},
      {std::nullopt, "no-name-quiet", "no-name"},
      {"Notes", "machine-notes-quiet", "machine-notes"},
      {"Notes", std::nullopt, "wow-notes"},
      {"Paint Shop 9", std::nullopt, "machine-paint"},
      {"Tools", "wow-tools-quiet", std::nullopt},
      {"Viewer 1 (x86)", std::nullopt, "wow-viewer-32"},
      {"Viewer 1 (x64)", std::nullopt, "machine-viewer-64"},
      {"Writer Pro", std::nullopt, "writer-pro"},
      {"Writer Home", std::nullopt, "writer-home"},
  };
  const struct {
    const char* name;
    Outcome outcome;
    const char* command;
  } cases[] = {
      // An exact match beats an earlier suffixed one; the first exact one wins
      // and its quiet string is preferred.
      {"notes", Outcome::Found, "machine-notes-quiet"},
      {"Notes 2.4.1", Outcome::Found, "user-notes-2"},
      // "Note" must never run NoteTaker Pro's uninstaller.
      {"Note", Outcome::Unclear, ""},
      {"NoteTaker", Outcome::Unclear, ""},
      // The only suffixed match, past an exact one without any string.
      {"Paint Shop", Outcome::Found, "machine-paint"},
      {"tools", Outcome::Found, "wow-tools-quiet"},
      // Two suffixed matches: the user decides.
      {"Viewer", Outcome::Unclear, ""},
      {"Viewer 1", Outcome::Unclear, ""},
      {"Viewer 1 (x64)", Outcome::Found, "machine-viewer-64"},
      {"Writer", Outcome::Unclear, ""},
      {"no-name", Outcome::None, ""},
      {"Zed", Outcome::None, ""},
  };
  for (const auto& c : cases) {
    const auto found = look_up_uninstaller(c.name, source_of(entries));
    EXPECT_EQ(found.outcome, c.outcome) << c.name;
    EXPECT_EQ(found.command, c.command) << c.name;
    EXPECT_EQ(find_uninstall_command(c.name, source_of(entries)),
              c.outcome == Outcome::Found ? std::optional<std::string>(c.command) : std::nullopt)
        << c.name;
  }
}

TEST(LookUpUninstaller, LinuxHasNoRegisteredUninstallers) {
  EXPECT_EQ(look_up_uninstaller("a").outcome, Outcome::None);
  EXPECT_EQ(find_uninstall_command(""), std::nullopt);
}

}  // namespace
}  // namespace corvane::commands
