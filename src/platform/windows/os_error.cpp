/*
 * Turns Windows error codes into text through the system's message table.
 */
#include "platform/os_error.h"

#include <windows.h>

#include <string>

#include "platform/windows/message_text.h"

namespace corvane::platform {

std::string os_error_text(int code) {
  std::string message = win::message_text(static_cast<DWORD>(code));
  if (message.empty()) message = "Unknown error";
  return os_error_text(std::string_view(message), code);
}

// Call this straight after the failure, since a later system call may replace the code.
std::string last_os_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

}  // namespace corvane::platform
