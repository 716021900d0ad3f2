#include "net/windows/winhttp_error.h"

#include <windows.h>

#include <string>

#include "platform/os_error.h"
#include "platform/windows/wide.h"

namespace corvane::net::win {

std::string winhttp_error(const std::string& what) {
  const DWORD code = GetLastError();
  // WinHTTP's own codes (12001 to 12199) have their texts in winhttp.dll,
  // not in the system's message table.
  if (code >= 12000 && code < 12200) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length ? platform::win::narrow(std::wstring_view(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
      message.pop_back();
    if (message.empty()) message = "WinHTTP error";
    return what + ": " + platform::os_error_text(message, static_cast<int>(code));
  }
  return what + ": " + platform::os_error_text(static_cast<int>(code));
}

}  // namespace corvane::net::win
