/*
 * Checks how downloaded update bytes become an installer on disk: the kind is read from the bytes,
 * a fresh folder is made under a root, and the installer is written or unpacked into it. The tests
 * call these steps one at a time and pass the kind by hand, so a failure points at a single step.
 * Each placement case gets a new update folder inside the test's own temporary root, so a file
 * left by one case cannot satisfy the next.
 */
#include "update/placement.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/temp_folder.h"
#include "zip_builder.h"

namespace corvane::update {
namespace {

namespace fs = std::filesystem;
using corvane::testing::make_zip;
using corvane::testing::TempFolder;
using corvane::testing::ZipEntry;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(InstallerKind, RecognisedByFirstBytes) {
  const std::string cfb = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // An empty kind means the bytes must be refused. A local file header four bytes into the data
  // still counts as a ZIP, but an end record (PK 05 06) at the same place does not. The ELF
  // literal is split because E is a hex digit and would otherwise be read as part of the \x7F
  // escape.
  const std::pair<std::string, std::optional<InstallerKind>> cases[] = {
      {"MZ\x90\x00", InstallerKind::Nsis},
      {"MZ", InstallerKind::Nsis},
      {cfb + "rest", InstallerKind::Msi},
      {std::string("PK\x03\x04", 4), InstallerKind::Zip},
      {std::string("PK\x05\x06", 4), InstallerKind::Zip},
      {std::string("PK\x07\x08", 4), InstallerKind::Zip},
      {std::string("PK00PK\x03\x04", 8), InstallerKind::Zip},
      {"\x7F"
       "ELF\x02\x01",
       InstallerKind::Native},
      {"#!/bin/sh\n", InstallerKind::Native},
      {std::string("PK00PK\x05\x06", 8), std::nullopt},
      {"PK00PK", std::nullopt},
      {cfb.substr(0, 7), std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
      {"%PDF-1.7", std::nullopt},
  };
  for (const auto& [bytes, kind] : cases) {
    auto detected = detect_installer_kind(bytes_of(bytes));
    if (kind) {
      EXPECT_EQ(detected, *kind) << bytes;
    } else {
      ASSERT_FALSE(detected) << bytes;
      EXPECT_EQ(detected.error(), kInvalidFormat);
    }
  }
}

// Equal arguments must still give two folders, so the six random-looking characters at the end are
// what keeps repeated updates apart.
TEST(UpdateFolder, FreshNamedFolderEachTime) {
  TempFolder temp;
  auto first = create_update_folder(temp.path(), "Corvane", "0.5.0");
  auto second = create_update_folder(temp.path(), "Corvane", "0.5.0");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(
      std::regex_match(first->filename().string(), std::regex("Corvane-0\\.5\\.0-updater-[A-Za-z0-9]{6}")))
      << *first;
  EXPECT_TRUE(fs::is_directory(*first));

  // The root has to exist already: it is not created on demand, and the error carries the system's
  // own text and number.
  auto missing = create_update_folder(temp / "missing", "Corvane", "0.5.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("(os error"), std::string::npos) << missing.error();
}

// The extension follows from the kind, while the product name and version passed in form the rest
// of the name.
TEST(Placement, WritesInstallersUnderTheirFixedNames) {
  TempFolder temp;
  const std::tuple<InstallerKind, std::string, std::string> cases[] = {
      {InstallerKind::Nsis, "MZ nsis installer", "Corvane-0.5.0-installer.exe"},
      {InstallerKind::Msi, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 msi", "Corvane-0.5.0-installer.msi"},
      {InstallerKind::Native, "#!/bin/sh\nexit 0\n", "Corvane-0.5.0-installer.run"},
  };
  for (const auto& [kind, content, name] : cases) {
    const auto folder = *create_update_folder(temp.path(), "Corvane", "0.5.0");
    auto placed = place_installer(bytes_of(content), kind, folder, "Corvane", "0.5.0");
    ASSERT_TRUE(placed) << placed.error();
    EXPECT_EQ(placed->kind, kind);
    EXPECT_EQ(placed->path, folder / name);
    EXPECT_EQ(corvane::testing::read_text(placed->path), content);
  }
}

TEST(Placement, NativeInstallerIsExecutableByItsOwnerOnly) {
  TempFolder temp;
  const auto folder = *create_update_folder(temp.path(), "Corvane", "0.5.0");
  auto placed = place_installer(bytes_of("#!/bin/sh\n"), InstallerKind::Native, folder, "Corvane", "0.5.0");
  ASSERT_TRUE(placed);
  // Equality with owner_all (0700) also fails if any group or other bit is set, which a test of
  // the execute bit alone would miss.
  EXPECT_EQ(fs::status(placed->path).permissions(), fs::perms::owner_all);
}

// The kind comes from the entry's extension, not its content: the .msi entry holds only the text
// "msi". The match is case-sensitive, and a bare ".exe" has no extension by the rules of
// std::filesystem. An unpacked installer keeps its entry name instead of getting a fixed one.
TEST(Placement, ZipGivesTheFirstExeOrMsiInside) {
  TempFolder temp;
  struct Case {
    std::vector<ZipEntry> entries;
    std::optional<InstallerKind> kind;
    std::string name;
  };
  const Case cases[] = {
      {{{"Corvane_0.5.0_x64-setup.exe", "MZ installer"}}, InstallerKind::Nsis, "Corvane_0.5.0_x64-setup.exe"},
      {{{"readme.txt", "text"}, {"Corvane_0.5.0_x64.msi", "msi"}},
       InstallerKind::Msi,
       "Corvane_0.5.0_x64.msi"},
      {{{"SETUP.EXE", "MZ capitals"}}, std::nullopt, ""},
      {{{"readme.txt", "text"}, {"notes.md", "text"}}, std::nullopt, ""},
      {{{"sub/inner.exe", "MZ nested"}}, std::nullopt, ""},  // only the folder's own entries count
      {{{".exe", "no extension"}}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto folder = *create_update_folder(temp.path(), "Corvane", "0.5.0");
    auto placed = place_installer(make_zip(c.entries), InstallerKind::Zip, folder, "Corvane", "0.5.0");
    if (c.kind) {
      ASSERT_TRUE(placed) << placed.error();
      EXPECT_EQ(placed->kind, *c.kind);
      EXPECT_EQ(placed->path, folder / c.name);
    } else {
      ASSERT_FALSE(placed) << c.entries[0].path;
      EXPECT_EQ(placed.error(), kNotInArchive);
    }
  }
}

// The update folder lies directly under temp, so "../outside.exe" and "a/../../outside.exe" both
// resolve to the one path in `outside`; the link reaches it too, because it points at temp. A
// drive path counts as absolute even on Linux. A valid ok.exe earlier in the archive does not save
// it: one bad entry refuses the whole archive.
TEST(Placement, ZipEntriesCannotLeaveTheFolder) {
  TempFolder temp;
  const auto outside = temp / "outside.exe";
  struct Case {
    std::vector<ZipEntry> entries;
    std::string message;
  };
  const Case cases[] = {
      {{{"../outside.exe", "MZ escape"}},
       "the archive entry `../outside.exe` would land outside the update folder"},
      {{{"ok.exe", "MZ"}, {"a/../../outside.exe", "MZ"}},
       "the archive entry `a/../../outside.exe` would land outside the update folder"},
      // The ZIP reader turns Windows separators into slashes before the check sees them.
      {{{"..\\outside.exe", "MZ"}},
       "the archive entry `../outside.exe` would land outside the update folder"},
      {{{outside.string(), "MZ absolute"}},
       "the archive entry `" + outside.string() + "` has an absolute path"},
      {{{"C:/Windows/evil.exe", "MZ"}}, "the archive entry `C:/Windows/evil.exe` has an absolute path"},
      {{{"link", "", temp.path().string()}, {"link/outside.exe", "MZ through link"}},
       "the archive entry `link` is a link or special file"},
  };
  for (const auto& c : cases) {
    const auto folder = *create_update_folder(temp.path(), "Corvane", "0.5.0");
    auto placed = place_installer(make_zip(c.entries), InstallerKind::Zip, folder, "Corvane", "0.5.0");
    ASSERT_FALSE(placed) << c.entries.back().path;
    EXPECT_EQ(placed.error(), c.message);
    EXPECT_FALSE(fs::exists(outside));
  }
}

TEST(Placement, BrokenZipReportsTheArchiveReader) {
  TempFolder temp;
  auto zip = make_zip({{"setup.exe", std::string(5000, 'M')}});
  // A ZIP keeps its directory at the end, so half the file has lost it and cannot be opened. The
  // message belongs to the archive reader, so the test only requires that there is one and that it
  // differs from the "no installer inside" error.
  zip.resize(zip.size() / 2);
  const auto folder = *create_update_folder(temp.path(), "Corvane", "0.5.0");
  auto placed = place_installer(zip, InstallerKind::Zip, folder, "Corvane", "0.5.0");
  ASSERT_FALSE(placed);
  EXPECT_FALSE(placed.error().empty());
  EXPECT_NE(placed.error(), kNotInArchive);
}

}  // namespace
}  // namespace corvane::update
