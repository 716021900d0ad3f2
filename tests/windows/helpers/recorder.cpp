// A stand-in for a downloaded app or an installer: it appends its command line
// (as Windows passed it) to the file named by CORVANE_RECORD, then stays alive
// for CORVANE_STAY seconds (default 0) so that tests can end it.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain() {
  wchar_t record[4096];
  if (GetEnvironmentVariableW(L"CORVANE_RECORD", record, 4096) > 0) {
    if (FILE* out = _wfopen(record, L"ab")) {
      const wchar_t* line = GetCommandLineW();
      const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
      if (size > 1) {
        char* text = new char[size];
        WideCharToMultiByte(CP_UTF8, 0, line, -1, text, size, nullptr, nullptr);
        std::fwrite(text, 1, size - 1, out);
        delete[] text;
      }
      std::fputc('\n', out);
      std::fclose(out);
    }
  }
  wchar_t stay[32];
  if (GetEnvironmentVariableW(L"CORVANE_STAY", stay, 32) > 0) Sleep(static_cast<DWORD>(_wtoi(stay)) * 1000);
  return 0;
}
