// corvane.exe started for real under Wine, which has no WebView2 Runtime:
// the start-up failure on standard error, its exit status, the message box
// that tells the user what to install, and the single instance given up.
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher_run.h"
#include "test_support.h"

using namespace corvane;

namespace {

std::filesystem::path launcher() {
  return test::program_folder().parent_path().parent_path() / "corvane.exe";
}

}  // namespace

TEST(RuntimeMissing, LauncherSaysWhyOnStandardErrorAndInABoxAndEndsWith101) {
  // The second start must behave as the first: had the first kept the
  // single-instance mutex, the second would hand over and end with 0.
  for (int run = 1; run <= 2; ++run) {
    const test::LauncherRun outcome = test::run_launcher(launcher());
    EXPECT_EQ(outcome.status, 101u) << "run " << run;
    EXPECT_TRUE(outcome.error_output.starts_with("Failed to setup app: ")) << outcome.error_output;
    EXPECT_NE(outcome.error_output.find("WebView2"), std::string::npos) << outcome.error_output;
    ASSERT_TRUE(outcome.box_shown) << "run " << run;
    EXPECT_EQ(outcome.box_title, L"Corvane cannot start");
    EXPECT_TRUE(outcome.error_before_box);
    EXPECT_NE(outcome.box_text.find(L"Microsoft Edge WebView2 Runtime"), std::wstring::npos);
    EXPECT_NE(outcome.box_text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
              std::wstring::npos);
  }
}
