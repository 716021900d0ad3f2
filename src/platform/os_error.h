#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace corvane::platform {

// "<system message> (os error <code>)" for an errno (Linux) or a Win32 error code.
std::string os_error_text(int code);

// The same for the calling thread's last error.
std::string last_os_error_text();

// The same for an error the standard library reports, in its own words.
std::string os_error_text(const std::error_code& error);

// "<message> (os error <code>)": the one form of every OS error text, for a
// message found elsewhere (a module's own message table).
std::string os_error_text(std::string_view message, int code);

}  // namespace corvane::platform
