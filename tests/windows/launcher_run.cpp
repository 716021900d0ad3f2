/*
 * Starts a program with standard output and standard error on one pipe and answers the message box
 * it may show as a user would. One loop polls the process about every 50 ms, empties the pipe and
 * searches the top-level windows for a box of that process; the first one found is read and told
 * to close. After the loop a process still running is ended, and its status and last output are
 * taken before the handles close.
 */
#include "launcher_run.h"

#include <string_view>

#include "test_support.h"

namespace corvane::test {

HWND message_box_of(DWORD process) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->process || std::wstring_view(name) != L"#32770" || !IsWindowVisible(window))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LauncherRun run_launcher(const std::filesystem::path& program, std::chrono::seconds limit) {
  LauncherRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  // CreatePipe made both ends inheritable; the child is to get the write end only.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = write_end;
  startup.hStdOutput = write_end;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, so it gets a mutable string; the quotes keep a
  // path with spaces in one piece.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  run.started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!run.started) {
    CloseHandle(read_end);
    return run;
  }
  // The pipe is read up to what is there, never to its end: Wine's desktop
  // process, started by the launcher's first window, can inherit the write
  // end and keep it open for ever.
  auto drain = [&] {
    DWORD available = 0;
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[512];
      DWORD got = 0;
      if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      run.error_output.append(buffer, got);
    }
  };

  const auto end = std::chrono::steady_clock::now() + limit;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT &&
         std::chrono::steady_clock::now() < end) {
    drain();
    HWND box = message_box_of(process.dwProcessId);
    // The posted OK takes effect later, so the same box can turn up again on the next round;
    // box_shown keeps it from being read twice.
    if (!box || run.box_shown) continue;
    run.box_shown = true;
    wchar_t text[2048] = {};
    GetWindowTextW(box, text, 2048);
    run.box_title = text;
    // The message text of a message box is its static control 0xFFFF.
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    run.box_text = text;
    run.error_before_box = wait_until(
        [&] {
          drain();
          return run.error_output.find("Failed to setup app: ") != std::string::npos;
        },
        std::chrono::seconds(10));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  run.ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  if (!run.ended) {
    TerminateProcess(process.hProcess, 99);
    // TerminateProcess returns before the process is gone; asked too early, the exit code could
    // still be STILL_ACTIVE.
    WaitForSingleObject(process.hProcess, 10'000);
  }
  GetExitCodeProcess(process.hProcess, &run.status);
  // The loop leaves without draining once the process has ended, so its last output is still in
  // the pipe.
  drain();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  return run;
}

}  // namespace corvane::test
