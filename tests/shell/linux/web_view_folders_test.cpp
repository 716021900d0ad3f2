// Where WebKitGTK keeps the page's local storage and its cache: below the XDG
// data and cache homes, as earlier versions kept them, so a user's session
// survives an update.
#include "shell/web_view_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::shell {
namespace {

TEST(WebViewFolders, LieBelowTheXdgDataAndCacheHomes) {
  // GLib reads the variables once, at its first look, which is this one.
  ::setenv("XDG_DATA_HOME", "/home/someone/data", 1);
  ::setenv("XDG_CACHE_HOME", "/home/someone/cache", 1);
  const auto folders = web_view_folders("com.corvane.app");
  ASSERT_TRUE(folders) << folders.error();
  EXPECT_EQ(folders->data, "/home/someone/data/com.corvane.app/webview");
  EXPECT_EQ(folders->cache, "/home/someone/cache/com.corvane.app/webview");
}

}  // namespace
}  // namespace corvane::shell
