#include "platform/windows/command_line.h"

#include <windows.h>

namespace corvane::platform::win {

void append_argument(std::wstring& line, std::wstring_view arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes before a quote are read in pairs, so they are doubled and
      // one more escapes the quote itself.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes come before the closing quote, so they are doubled too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring join_arguments(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const auto& arg : args) append_argument(line, arg);
  return line;
}

std::wstring system_program(std::wstring_view program) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring(program);
  std::wstring path(folder, length);
  path += L'\\';
  path += program;
  return path;
}

}  // namespace corvane::platform::win
