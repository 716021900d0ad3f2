#pragma once
// corvane.exe started as a user starts it, for the tests that run the real
// launcher under Wine: its standard error on a pipe, the message box it may
// show read and closed, and its end waited for.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace corvane::test {

struct LauncherRun {
  bool started = false;
  bool ended = false;  // false: it was still running at the limit and was ended
  DWORD status = 0;
  std::string error_output;
  bool box_shown = false;
  std::wstring box_title;
  std::wstring box_text;
  // Whether standard error already held the failure line while the box was up.
  bool error_before_box = false;
};

// Starts `program` (inheriting this process's environment) and waits up to
// `limit` for its end. A message box it shows is read and closed with OK,
// once "Failed to setup app: " is on standard error or 10 seconds later.
LauncherRun run_launcher(const std::filesystem::path& program,
                         std::chrono::seconds limit = std::chrono::seconds(90));

// The visible message box (dialog class "#32770") of a process, or null.
HWND message_box_of(DWORD process);

}  // namespace corvane::test
