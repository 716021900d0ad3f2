#include "platform/os_error.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide.h"

namespace corvane::platform {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer) {
    message = win::narrow(std::wstring_view(buffer, length));
    // System messages end in a line break, which has no place inside one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
      message.pop_back();
  }
  if (buffer) LocalFree(buffer);
  if (message.empty()) message = "Unknown error";
  return os_error_text(std::string_view(message), code);
}

std::string last_os_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

}  // namespace corvane::platform
