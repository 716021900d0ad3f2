// The real corvane.exe under Wine with the test-only stand-in WebView2
// runtime beside it (tests/windows/webview2_standin): start-up interrupted by
// a close at every moment, the page's own origin and profile, the loss of
// the renderer or the browser process, navigations away from the page, the
// answers to permission requests and downloads, the memory the web view may
// keep while the window is off screen, and the box that names the
// cause of a failed start. The stand-in logs what the
// launcher did through the WebView2 interfaces, including any misuse
// ("fault: …") and the objects left unreleased at exit.
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_run.h"
#include "platform/windows/wide.h"
#include "test_support.h"

using namespace corvane;
using platform::win::narrow;

namespace {

const std::filesystem::path& launcher_folder() {
  static const std::filesystem::path folder = test::program_folder() / "with-standin";
  return folder;
}

std::filesystem::path local_app_data() {
  PWSTR path = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  std::filesystem::path folder = path ? path : L"";
  CoTaskMemFree(path);
  return folder;
}

// Sets environment variables for the launchers started meanwhile.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::map<std::wstring, std::wstring> values) : values_(std::move(values)) {
    for (const auto& [name, value] : values_) SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : values_) SetEnvironmentVariableW(name.c_str(), nullptr);
  }

 private:
  std::map<std::wstring, std::wstring> values_;
};

// What a launch showed, and what the stand-in logged meanwhile.
struct Outcome : test::LauncherRun {
  std::string log;
};

// Starts corvane.exe from the folder with the stand-in, with the stand-in's
// settings in its environment; closes (and records) any message box it shows;
// waits for its end.
Outcome launch(std::map<std::wstring, std::wstring> settings) {
  test::TempFolder folder;
  const auto log_path = folder.path() / "standin.log";
  settings[L"CORVANE_STANDIN_LOG"] = log_path.wstring();
  ScopedEnvironment environment(std::move(settings));

  Outcome outcome{test::run_launcher(launcher_folder() / "corvane.exe"), {}};
  outcome.log = test::read_file(log_path);
  EXPECT_TRUE(outcome.started) << GetLastError();
  if (outcome.started && !outcome.ended)
    ADD_FAILURE() << "the launcher did not end; stand-in log:\n" << outcome.log;
  return outcome;
}

std::vector<std::string> faults(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("fault:")) found.push_back(line);
  return found;
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// `parts` appear in the log in this order.
::testing::AssertionResult in_order(const std::string& log, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const auto& part : parts) {
    const auto found = log.find(part, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << part << "\" missing (in order) from:\n" << log;
    at = found + part.size();
  }
  return ::testing::AssertionSuccess();
}

// A clean end: status 0, no box, nothing on standard error, no misuse of
// the runtime and nothing left unreleased.
void expect_clean_end(const Outcome& run) {
  EXPECT_EQ(run.status, 0u);
  EXPECT_FALSE(run.box_shown) << narrow(run.box_text);
  EXPECT_EQ(faults(run.log), std::vector<std::string>{}) << run.log;
  EXPECT_TRUE(has(run.log, "exit: no stand-in objects left")) << run.log;
}

constexpr std::string_view kPage = "https://corvane.invalid/";

}  // namespace

TEST(LauncherOnStandIn, CloseAtAnyMomentOfStartUpEndsWithStatusZeroAndNoBox) {
  struct Case {
    const wchar_t* moment;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // The environment's completion is still queued when the window goes:
      // no controller is asked for a window that no longer exists.
      {L"environment", {"closing the window at environment"}},
      // DestroyWindow ends the pending creation with E_ABORT.
      {L"controller", {"closing the window at controller", "aborted: parent window destroyed (E_ABORT)"}},
      {L"script",
       {"controller 1 created", "closing the window at script", "controller 1 closed, parent window alive"}},
      {L"navigation",
       {"controller 1 created", "closing the window at navigation",
        "controller 1 closed, parent window alive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.moment));
    const Outcome run = launch({{L"CORVANE_STANDIN_CLOSE_AT", c.moment}});
    expect_clean_end(run);
    EXPECT_EQ(run.error_output, "");
    EXPECT_TRUE(in_order(run.log, c.expected));
  }
  // A close once the page is up closes the web view while its window exists.
  const Outcome run = launch({{L"CORVANE_STANDIN_STEPS", L"close"}});
  expect_clean_end(run);
  EXPECT_TRUE(in_order(run.log, {"document 1 " + std::string(kPage) + ": answered 200",
                                 "controller 1 closed, parent window alive"}));
}

TEST(LauncherOnStandIn, ServesItsOriginFromALocalProfileAndLeavesNoRequestForItToTheNetwork) {
  const Outcome run = launch({{L"CORVANE_STANDIN_STEPS", L"probe,close"}});
  expect_clean_end(run);
  const auto profile = local_app_data() / "com.corvane.app" / "webview";
  EXPECT_TRUE(has(run.log, "environment 1 data folder " + narrow(profile.wstring()) + " target 131."))
      << run.log;
  EXPECT_TRUE(has(run.log, "document 1 " + std::string(kPage) + ": answered 200 text/html")) << run.log;
  // Workers' requests reach the shell as the page's do; anything its filter
  // does not cover (another scheme, port or spelling of the host) must fail
  // rather than reach a server, which for a ".localhost" name is 127.0.0.1.
  for (const char* kind : {"document", "shared worker", "service worker"})
    EXPECT_TRUE(has(run.log, std::string("probe ") + kind + " " + std::string(kPage) + "probe/")) << kind;
  EXPECT_TRUE(has(run.log, "probe/service-worker.js: answered 200")) << run.log;
  EXPECT_TRUE(has(run.log, "probe/shared-worker.js: answered 200")) << run.log;
  EXPECT_FALSE(has(run.log, "loopback")) << run.log;
  EXPECT_FALSE(has(run.log, ": network")) << run.log;
}

TEST(LauncherOnStandIn, LostRendererOrBrowserProcessReloadsOnceThenGivesUp) {
  struct Case {
    const char* name;
    std::map<std::wstring, std::wstring> settings;
    std::vector<std::string> expected;
    std::string error_output;
    DWORD status;
    std::wstring box_title;  // empty: no box
  };
  const std::string page(kPage);
  const Case cases[] = {
      {"renderer exit",
       {{L"CORVANE_STANDIN_STEPS", L"renderer-exit,close"}},
       {"renderer exited in document 1", "reload " + page, "document 3 " + page + ": answered 200"},
       "the window's web content process ended (crashed); reloading the page",
       0,
       L""},
      {"second renderer exit within a minute",
       {{L"CORVANE_STANDIN_STEPS", L"renderer-exit,renderer-exit,close"}},
       {"reload " + page, "renderer exited in document 3",
        page + "window-stopped.html: answered 200 text/html"},
       "for the second time within a minute; showing the failure page",
       0,
       L""},
      {"browser exit",
       {{L"CORVANE_STANDIN_STEPS", L"browser-exit,close"}},
       {"browser process exited", "controller 1 closed", "environment 2 data folder", "controller 2 created",
        "document 1 " + page + ": answered 200"},
       "reloading the page",
       0,
       L""},
      {"second browser exit within a minute",
       {{L"CORVANE_STANDIN_STEPS", L"browser-exit,browser-exit"}},
       {"environment 2 data folder", "browser process exited", "controller 2 closed, parent window alive"},
       "Failed to setup app: the web view's browser process ended for the second time within a minute",
       101,
       L"Corvane"},
      {"transient controller failure",
       {{L"CORVANE_STANDIN_CONTROLLER", L"80004005"}, {L"CORVANE_STANDIN_STEPS", L"close"}},
       {"controller creation failed with 0x80004005", "environment 2 data folder", "controller 1 created",
        "document 1 " + page + ": answered 200"},
       "",
       0,
       L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = launch(c.settings);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(in_order(run.log, c.expected));
    EXPECT_TRUE(c.error_output.empty() ? run.error_output.empty() : has(run.error_output, c.error_output))
        << run.error_output;
    EXPECT_EQ(faults(run.log), std::vector<std::string>{}) << run.log;
    EXPECT_TRUE(has(run.log, "exit: no stand-in objects left")) << run.log;
    EXPECT_EQ(run.box_shown, !c.box_title.empty());
    if (!c.box_title.empty()) {
      EXPECT_EQ(run.box_title, c.box_title);
      EXPECT_TRUE(run.box_text.starts_with(L"Corvane's window stopped working.")) << narrow(run.box_text);
      EXPECT_TRUE(run.error_before_box);
    }
  }
}

TEST(LauncherOnStandIn, PageNeverLeavesItsOriginAndForeignLinksGoToTheBrowser) {
  // The opener's https handler is the recorder for the length of this test.
  test::TempFolder folder;
  const auto record = folder.path() / "opened.txt";
  const std::wstring key = L"Software\\Classes\\https\\shell\\open\\command";
  wchar_t previous[1024] = {};
  DWORD previous_size = sizeof previous;
  const bool had_previous = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                         previous, &previous_size) == ERROR_SUCCESS;
  const std::wstring command = L"\"" + (test::program_folder() / "recorder.exe").wstring() + L"\" \"%1\"";
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, command.c_str(),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);

  const Outcome run =
      launch({{L"CORVANE_RECORD", record.wstring()},
              {L"CORVANE_STANDIN_STEPS",
               L"drop,link=https://example.com/docs,script-navigation=https://tracker.example.net/,"
               L"new-window=https://example.com/new,window-close,close"}});
  if (had_previous) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, previous,
                    static_cast<DWORD>((wcslen(previous) + 1) * sizeof(wchar_t)));
  }

  expect_clean_end(run);
  EXPECT_TRUE(in_order(
      run.log,
      {"AllowExternalDrop off", "drop refused", "navigation cancelled https://example.com/docs",
       "navigation cancelled https://tracker.example.net/", "new window https://example.com/new: handled",
       "window.close() raised to 0 handlers", "close: window alive"}));
  EXPECT_FALSE(has(run.log, "page replaced")) << run.log;
  // The user's link and new window went to the browser, the script's navigation nowhere.
  EXPECT_TRUE(test::wait_until([&] {
    const std::string opened = test::read_file(record);
    return has(opened, "https://example.com/docs") && has(opened, "https://example.com/new");
  })) << test::read_file(record);
  EXPECT_FALSE(has(test::read_file(record), "tracker")) << test::read_file(record);
}

TEST(LauncherOnStandIn, DeniesEveryPermissionAndCancelsDownloadsThePageStarts) {
  // Left alone, the runtime would ask the user for each permission and save
  // each download with its own UI.
  const std::vector<std::string> kinds = {"camera",          "microphone",     "geolocation",
                                          "notifications",   "clipboard-read", "other-sensors",
                                          "local-fonts",     "midi-sysex",     "window-management",
                                          "file-read-write", "autoplay",       "multiple-automatic-downloads",
                                          "unknown"};
  std::wstring steps;
  for (const auto& kind : kinds) steps += L"permission=" + platform::win::widen(kind) + L",";
  steps += L"download=https://corvane.invalid/report.csv,download=https://example.com/setup.exe,close";
  const Outcome run = launch({{L"CORVANE_STANDIN_STEPS", steps}});
  expect_clean_end(run);
  std::vector<std::string> expected;
  for (const auto& kind : kinds) expected.push_back("permission " + kind + " raised to 1 handlers: denied");
  for (const char* url : {"https://corvane.invalid/report.csv", "https://example.com/setup.exe"})
    expected.push_back(std::string("download ") + url + " raised to 1 handlers: cancelled, no download UI");
  EXPECT_TRUE(in_order(run.log, expected));
}

TEST(LauncherOnStandIn, WindowOffScreenAsksForLowMemoryAndOnScreenAgainForNormal) {
  // The window is minimised, restored, hidden and shown; then minimised
  // while the browser process is lost, so the web view made meanwhile must
  // start low as well. The level is set while the view is hidden, and set
  // back to normal before the view is shown again.
  const Outcome run =
      launch({{L"CORVANE_STANDIN_STEPS", L"minimise,restore,hide,show,minimise,browser-exit,restore,close"}});
  expect_clean_end(run);
  const std::string low1 = "web view 1 memory target low, controller hidden";
  const std::string normal1 = "web view 1 memory target normal, controller hidden";
  EXPECT_TRUE(in_order(run.log, {"step minimise",
                                 low1,
                                 "window minimised",  //
                                 "step restore",
                                 normal1,
                                 "window shown",  //
                                 "step hide",
                                 low1,
                                 "window hidden",  //
                                 "step show",
                                 normal1,
                                 "window shown",  //
                                 "step minimise",
                                 low1,
                                 "browser process exited",
                                 "controller 2 created",
                                 "web view 2 memory target low, controller hidden",
                                 "step restore",
                                 "web view 2 memory target normal, controller hidden",
                                 "window shown"}));
  // Nothing is asked of the runtime while the window is on screen from the start.
  EXPECT_LT(run.log.find("step minimise"), run.log.find("memory target")) << run.log;
}

TEST(LauncherOnStandIn, FailedStartNamesItsCauseOnStandardErrorFirstThenInTheBox) {
  const auto blocked = local_app_data() / "com.corvane.app";
  struct Case {
    const char* name;
    std::map<std::wstring, std::wstring> settings;
    bool block_data_folder;
    std::wstring box_says;
    std::string error_says;
  };
  const Case cases[] = {
      {"no runtime",
       {{L"CORVANE_STANDIN_ENVIRONMENT", L"80070002"}},
       false,
       L"Microsoft Edge WebView2 Runtime",
       "(HRESULT 0x80070002)"},
      {"data folder",
       {},
       true,
       L"Corvane could not open its window.",
       "cannot create the web view's data folder"},
      // ERROR_INVALID_STATE is not retried.
      {"invalid state",
       {{L"CORVANE_STANDIN_CONTROLLER", L"8007139F"}},
       false,
       L"Corvane could not open its window.",
       "the web view could not be created"},
  };
  // The data folder of earlier runs is moved aside, not removed: the
  // Chromium behind the stand-in leaves links to its sockets in it, which
  // remove_all under Wine walks for ever.
  auto aside = blocked;
  aside += L".aside-" + std::to_wstring(GetCurrentProcessId());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    if (c.block_data_folder) {
      std::filesystem::rename(blocked, aside, ignored);
      ASSERT_FALSE(std::filesystem::is_directory(blocked)) << "the data folder could not be moved aside";
      test::write_file(blocked, "not a folder");
    }
    const Outcome run = launch(c.settings);
    if (c.block_data_folder) {
      std::filesystem::remove(blocked, ignored);
      std::filesystem::rename(aside, blocked, ignored);
    }

    EXPECT_EQ(run.status, 101u);
    EXPECT_TRUE(run.error_output.starts_with("Failed to setup app: ")) << run.error_output;
    EXPECT_TRUE(has(run.error_output, c.error_says)) << run.error_output;
    ASSERT_TRUE(run.box_shown);
    EXPECT_TRUE(run.error_before_box);
    EXPECT_EQ(run.box_title, L"Corvane cannot start");
    EXPECT_TRUE(run.box_text.starts_with(c.box_says) || has(narrow(run.box_text), narrow(c.box_says)))
        << narrow(run.box_text);
    if (c.box_says != L"Microsoft Edge WebView2 Runtime") {
      EXPECT_FALSE(has(narrow(run.box_text), "Install the WebView2 Runtime")) << narrow(run.box_text);
    }
    EXPECT_EQ(faults(run.log), std::vector<std::string>{}) << run.log;
    EXPECT_FALSE(has(run.log, "environment 2")) << run.log;
  }
}
