// corvane.exe started for real under Wine, which has no WebView2 Runtime:
// the start-up failure on standard error, its exit status, the message box
// that tells the user what to install, and the single instance given up.
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace corvane;

namespace {

std::wstring launcher() {
  return (test::program_folder().parent_path().parent_path() / "corvane.exe").wstring();
}

struct Outcome {
  DWORD status = 0;
  std::string error_output;
  bool box_shown = false;
  std::wstring box_text;
};

// Starts the launcher with its standard error on a pipe, waits for the
// message box titled "Corvane cannot start", reads and closes it, then
// waits for the process to end.
Outcome start_launcher() {
  Outcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = write_end;
  startup.hStdOutput = write_end;
  PROCESS_INFORMATION process{};
  std::wstring line = L"\"" + launcher() + L"\"";
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  EXPECT_TRUE(started) << GetLastError();
  if (!started) {
    CloseHandle(read_end);
    return outcome;
  }

  HWND box = nullptr;
  outcome.box_shown = test::wait_until(
      [&] {
        box = FindWindowW(L"#32770", L"Corvane cannot start");
        return box != nullptr;
      },
      std::chrono::seconds(60));
  if (box) {
    wchar_t text[2048] = {};
    // The message text of a message box is its static control 0xFFFF.
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    outcome.box_text = text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  if (WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, &outcome.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // What the launcher wrote is in the pipe once it has ended (one line, far
  // below the pipe's buffer). The pipe is read up to what is there rather
  // than to its end: Wine's desktop process, started by the launcher's
  // first window, can inherit the write end and keep it open for ever.
  DWORD available = 0;
  while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char buffer[512];
    DWORD got = 0;
    if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    outcome.error_output.append(buffer, got);
  }
  CloseHandle(read_end);
  return outcome;
}

}  // namespace

TEST(RuntimeMissing, LauncherSaysWhyOnStandardErrorAndInABoxAndEndsWith101) {
  // The second start must behave as the first: had the first kept the
  // single-instance mutex, the second would hand over and end with 0.
  for (int run = 1; run <= 2; ++run) {
    const Outcome outcome = start_launcher();
    EXPECT_EQ(outcome.status, 101u) << "run " << run;
    EXPECT_TRUE(outcome.error_output.starts_with("Failed to setup app: ")) << outcome.error_output;
    EXPECT_NE(outcome.error_output.find("WebView2"), std::string::npos) << outcome.error_output;
    ASSERT_TRUE(outcome.box_shown) << "run " << run;
    EXPECT_NE(outcome.box_text.find(L"Microsoft Edge WebView2 Runtime"), std::wstring::npos);
    EXPECT_NE(outcome.box_text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
              std::wstring::npos);
  }
}
