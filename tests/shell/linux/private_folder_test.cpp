// The web view's profile and cache folders close the page's storage off from
// other local users: made 0700, and tightened when an older launcher left them
// open with the token's files readable inside.
#include "shell/linux/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrivateFolder, IsMadeOrTightenedToTheOwnerAlone) {
  const testing::TempFolder temp;
  const mode_t umask_before = ::umask(022);

  // A new folder, with folders above it that do not exist yet.
  const fs::path fresh = temp / "data/com.corvane.app/webview";
  ASSERT_TRUE(make_private_folder(fresh));
  EXPECT_EQ(mode_of(fresh), 0700);

  // One an older launcher left open, with WebKit's storage files inside.
  const fs::path old = temp / "old-webview";
  fs::create_directories(old / "localstorage");
  ::chmod(old.c_str(), 0755);
  std::ofstream(old / "localstorage/corvane-app_localhost_0.localstorage") << "token";
  ASSERT_TRUE(make_private_folder(old));
  EXPECT_EQ(mode_of(old), 0700);
  EXPECT_EQ(testing::read_text(old / "localstorage/corvane-app_localhost_0.localstorage"), "token");

  // Again on a private folder: nothing to do, no error.
  EXPECT_TRUE(make_private_folder(old));
  EXPECT_EQ(mode_of(old), 0700);
  ::umask(umask_before);
}

TEST(PrivateFolder, AFileInTheFolderPlaceIsAnError) {
  const testing::TempFolder temp;
  std::ofstream(temp / "webview") << "not a folder";
  const auto made = make_private_folder(temp / "webview");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("cannot create the folder " + (temp / "webview").string()), std::string::npos)
      << made.error();
}

}  // namespace
}  // namespace corvane::shell
