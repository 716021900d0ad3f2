// Starts the program named by its one argument through the shell's "open"
// verb with the parameters in CORVANE_PARAMETERS, as the launcher starts its
// update installer, and ends with 0 when the shell accepted the start.
#include <windows.h>

#include <cstdio>

#include "platform/windows/shell_open.h"
#include "platform/windows/wide.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  wchar_t parameters[8192] = L"";
  GetEnvironmentVariableW(L"CORVANE_PARAMETERS", parameters, 8192);
  const auto started =
      corvane::platform::win::shell_open(argv[1], corvane::platform::win::narrow(parameters));
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  return 0;
}
