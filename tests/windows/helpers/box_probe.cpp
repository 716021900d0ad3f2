// Waits (up to 60 s) for the message box of the process whose id is its one
// argument, writes the box's title and text (UTF-8, one line each) to
// standard output and closes it with OK, as a user would. Ends with 0, or 1
// when no box came.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/wide.h"
#include "windows/launcher_run.h"
#include "windows/test_support.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const DWORD process = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
  HWND box = nullptr;
  if (!corvane::test::wait_until([&] { return (box = corvane::test::message_box_of(process)) != nullptr; },
                                 std::chrono::seconds(60)))
    return 1;
  wchar_t title[512] = {}, text[2048] = {};
  GetWindowTextW(box, title, 512);
  // The message text of a message box is its static control 0xFFFF.
  GetDlgItemTextW(box, 0xFFFF, text, 2048);
  using corvane::platform::win::narrow;
  std::printf("%s\n%s\n", narrow(title).c_str(), narrow(text).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}
