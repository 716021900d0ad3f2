#include "net/windows/winhttp_error.h"

#include <windows.h>

#include <string>

#include "platform/os_error.h"
#include "platform/windows/message_text.h"

namespace corvane::net::win {

std::string winhttp_error(const std::string& what) {
  const DWORD code = GetLastError();
  // WinHTTP's own codes (12001 to 12199) have their texts in winhttp.dll,
  // not in the system's message table.
  if (code >= 12000 && code < 12200) {
    std::string message = platform::win::message_text(code, GetModuleHandleW(L"winhttp.dll"));
    if (message.empty()) message = "WinHTTP error";
    return what + ": " + platform::os_error_text(message, static_cast<int>(code));
  }
  return what + ": " + platform::os_error_text(static_cast<int>(code));
}

}  // namespace corvane::net::win
