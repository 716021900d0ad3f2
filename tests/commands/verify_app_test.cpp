/*
 * Runs verify_app on real files under a temporary home: one folder holds an intact script, an
 * altered and a shortened copy, a directory and a link, and each is checked against the digest of
 * the intact body. The answer is compared as the JSON that verify_reply makes of it. A slug or
 * file name that is not a single name gives an error instead of a state.
 */
#include "commands/verify_app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/download_fixture.h"

namespace corvane::commands {
namespace {

using namespace corvane::testing;
namespace fs = std::filesystem;

TEST(VerifyApp, TellsAnIntactFileFromADamagedOrMissingOne) {
  TempHome home;
  const std::string body = "#!/bin/sh\ntrue\n";
  const fs::path folder = home.apps() / "notes";
  // A directory under a script's name: the path exists, so it counts as damaged, not missing.
  fs::create_directories(folder / "folder.sh");
  std::ofstream(folder / "notes.sh", std::ios::binary) << body;
  std::ofstream(folder / "changed.sh", std::ios::binary) << "#!/bin/sh\nfalse\n";
  std::ofstream(folder / "short.sh", std::ios::binary) << body.substr(0, 5);
  // The link leads to the intact bytes, yet the expected state is damaged.
  fs::create_symlink(folder / "notes.sh", folder / "link.sh");

  const struct {
    const char* slug;
    const char* file;
    const char* state;
  } cases[] = {
      {"notes", "notes.sh", "intact"},   {"notes", "changed.sh", "damaged"}, {"notes", "short.sh", "damaged"},
      {"notes", "folder.sh", "damaged"}, {"notes", "link.sh", "damaged"},    {"notes", "gone.sh", "missing"},
      {"paint", "paint.sh", "missing"},
  };
  // Digests are compared without regard to letter case, as for downloads.
  std::string digest = sha256_hex(body);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& c : cases) {
    const auto check = verify_app(c.slug, c.file, digest);
    ASSERT_TRUE(check) << c.file << ": " << check.error();
    EXPECT_EQ(verify_reply(*check),
              (Json{{"state", c.state}, {"path", (home.apps() / c.slug / c.file).string()}}))
        << c.file;
  }
  EXPECT_EQ(verify_app("..", "notes.sh", digest).error(),
            "Invalid slug: it must be a single file or folder name");
  EXPECT_EQ(verify_app("notes", "a/b", digest).error(),
            "Invalid fileName: it must be a single file or folder name");
}

}  // namespace
}  // namespace corvane::commands
