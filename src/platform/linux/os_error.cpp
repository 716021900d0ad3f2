#include "platform/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace corvane::platform {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not be `buffer`.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return os_error_text(std::string_view(message), code);
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace corvane::platform
