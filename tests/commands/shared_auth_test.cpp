// The shared sign-in file: its exact bytes, its replacement, its removal, and
// what happens when no user folder is known.
#include "commands/shared_auth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "commands/shared_auth_content.h"
#include "core/json.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/temp_home.h"

namespace corvane::commands {
namespace {

using corvane::testing::read_file;
using corvane::testing::TempHome;
namespace fs = std::filesystem;

// Whole seconds since the Unix epoch, rounded down, to compare with savedAt.
std::uint64_t now_seconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

TEST(SharedAuthContent, IsCompactJsonWithTheTokenEscapedByteForByte) {
  // The explicit lengths matter where a token contains a NUL, which would otherwise end the string
  // early. Quotes, backslashes and control characters below 0x20 are escaped; the slash, 0x7f and
  // valid UTF-8 pass through unchanged. A byte that is not valid UTF-8 becomes U+FFFD, written as
  // ef bf bd.
  const std::pair<std::string, std::string> cases[] = {
      {"abc.DEF-123", R"({"savedAt":1765712345,"token":"abc.DEF-123"})"},
      {"q\"b\\s/", R"({"savedAt":1765712345,"token":"q\"b\\s/"})"},
      {std::string("\b\t\n\f\r\x01\x1f\x7f", 8),
       "{\"savedAt\":1765712345,\"token\":\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\"}"},
      {std::string("\0x", 2), R"({"savedAt":1765712345,"token":"\u0000x"})"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "{\"savedAt\":1765712345,\"token\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"}"},
      {"bad\xff", "{\"savedAt\":1765712345,\"token\":\"bad\xef\xbf\xbd\"}"},
  };
  for (const auto& [token, expected] : cases) EXPECT_EQ(shared_auth_content(1765712345, token), expected);
  EXPECT_EQ(shared_auth_content(0, ""), R"({"savedAt":0,"token":""})");
}

// The permission bits of `file`.
unsigned mode_of(const fs::path& file) {
  // The struct keyword is required, since the function stat hides the type of the same name.
  struct stat info {};
  // A file that cannot be examined gives 0, which never equals the 0600 the tests expect.
  if (stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

TEST(SharedAuth, SaveWritesTheTokenAndTheTimeOfTheSaveForTheOwnerOnly) {
  TempHome home;
  const fs::path file = home.root / "config" / "Corvane" / "auth.json";
  // Holds a quote, a backslash, a control character and a two-byte letter, so escaping is
  // exercised through the real file too.
  const std::string token = "first\"\\\x02\xc3\xa9/";
  // The clock may tick during the save, so savedAt cannot be predicted exactly, only bounded by
  // readings on both sides.
  const std::uint64_t before = now_seconds();
  ASSERT_TRUE(save_shared_auth(token));
  const std::uint64_t after = now_seconds();

  const std::string written = read_file(file);
  // Relies on savedAt being the first field; stoull stops at the comma after the digits.
  const std::uint64_t saved_at = std::stoull(written.substr(std::string(R"({"savedAt":)").size()));
  EXPECT_GE(saved_at, before);
  EXPECT_LE(saved_at, after);
  EXPECT_EQ(written, shared_auth_content(saved_at, token));
  EXPECT_EQ(Json::parse(written)["token"], token);
  EXPECT_EQ(mode_of(file), 0600u);
}

TEST(SharedAuth, TheLatestSaveWinsAndNarrowsAFileLeftReadableByOthers) {
  TempHome home;
  const fs::path file = home.root / "config" / "Corvane" / "auth.json";
  ASSERT_TRUE(save_shared_auth("first"));
  // A creation mode applies only to new files, so simply writing into this one would leave it at
  // 0644.
  chmod(file.c_str(), 0644);
  ASSERT_TRUE(save_shared_auth("second"));
  const std::string rewritten = read_file(file);
  EXPECT_EQ(Json::parse(rewritten)["token"], "second");
  EXPECT_EQ(rewritten, shared_auth_content(Json::parse(rewritten)["savedAt"], "second"));
  EXPECT_EQ(mode_of(file), 0600u);
}

TEST(SharedAuth, AFailedRewriteLeavesTheLastWholeFile) {
  TempHome home;
  const fs::path file = home.root / "config" / "Corvane" / "auth.json";
  ASSERT_TRUE(save_shared_auth("kept"));
  const std::string before = read_file(file);
  {
    // The text for a 100-character token comes to 133 bytes, far beyond the limit, so the write
    // cannot finish. The block destroys the limit before the checks below.
    corvane::testing::FileSizeLimit disk_full(16);
    EXPECT_FALSE(save_shared_auth(std::string(100, 't')));
  }
  EXPECT_EQ(read_file(file), before);
  // One entry means that auth.json is alone and the failed save left no staged copy behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(SharedAuth, ClearRemovesOnlyTheFile) {
  TempHome home;
  const fs::path folder = home.root / "config" / "Corvane";
  // At this point not even the folder exists; the later repeat covers a folder that is there
  // without the file.
  EXPECT_TRUE(clear_shared_auth()) << "nothing to clear is not a failure";

  ASSERT_TRUE(save_shared_auth("t"));
  ASSERT_TRUE(clear_shared_auth());
  EXPECT_FALSE(fs::exists(folder / "auth.json"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(clear_shared_auth());
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(SharedAuth, CopiesLeftByAnUnfinishedSaveGoWithTheNextSaveOrClear) {
  TempHome home;
  const fs::path folder = home.root / "config" / "Corvane";
  // Staged copies are named with a dot, 16 lower-case hex digits and ".part". They hold a token,
  // so they must not outlive the next save or clear.
  const auto leave_copies = [&] {
    fs::create_directories(folder);
    for (const char* name : {".0123456789abcdef.part", ".fedcba9876543210.part"})
      corvane::testing::write_bytes(folder / name, R"({"savedAt":1,"token":"secret"})");
  };
  // Names of other forms are not the launcher's staged copies and stay.
  const std::vector<std::string> others = {"notes.txt", ".0123456789ABCDEF.part",
                                           ".0123456789abcdef.partial"};
  leave_copies();
  for (const auto& name : others) corvane::testing::write_bytes(folder / name, "x");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::string> expected = others;
  expected.push_back("auth.json");
  std::sort(expected.begin(), expected.end());

  ASSERT_TRUE(save_shared_auth("t"));
  EXPECT_EQ(names(), expected);
  // The save has already removed the first pair, so clear needs copies of its own to remove.
  leave_copies();
  ASSERT_TRUE(clear_shared_auth());
  expected.erase(std::find(expected.begin(), expected.end(), "auth.json"));
  EXPECT_EQ(names(), expected);
}

TEST(SharedAuth, WithoutAUsableUserFolderBothFailAndTouchNothing) {
  TempHome home;
  const fs::path previous_folder = fs::current_path();
  fs::current_path(home.root);  // where a relative folder would land
  const std::pair<const char*, const char*> failing[] = {
      // XDG_CONFIG_HOME, HOME (nullptr: unset)
      {nullptr, nullptr},
      {"relative/config", nullptr},
      {"", "relative-home"},
      {nullptr, ""},
  };
  // Empty and relative values count the same as unset ones. The checks inside are non-fatal, so a
  // failing row still reaches the line that restores the working folder.
  for (const auto& [config_home, user_home] : failing) {
    // setenv needs a real string, so a null entry goes to unsetenv; the final 1 overwrites an
    // existing value.
    config_home ? setenv("XDG_CONFIG_HOME", config_home, 1) : unsetenv("XDG_CONFIG_HOME");
    user_home ? setenv("HOME", user_home, 1) : unsetenv("HOME");
    EXPECT_EQ(save_shared_auth("t"), Result<void>(fail("APPDATA not set")));
    EXPECT_EQ(clear_shared_auth(), Result<void>(fail("APPDATA not set")));
  }
  // Had a relative path been used, its folders would have appeared here.
  EXPECT_TRUE(fs::is_empty(home.root));
  // Leaves the temporary folder before home goes out of scope.
  fs::current_path(previous_folder);

  // A relative XDG value is passed over in favour of the home folder.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  // The "user" folder does not exist yet, so the save has to create the whole path below it.
  setenv("HOME", (home.root / "user").c_str(), 1);
  ASSERT_TRUE(save_shared_auth("t"));
  EXPECT_TRUE(fs::exists(home.root / "user" / ".config" / "Corvane" / "auth.json"));
}

}  // namespace
}  // namespace corvane::commands
