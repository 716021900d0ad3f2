#pragma once
#include <string>

namespace corvane::platform {

// "<system message> (os error <code>)" for an errno (Linux) or a Win32 error code.
std::string os_error_text(int code);

// The same for the calling thread's last error.
std::string last_os_error_text();

}  // namespace corvane::platform
