#pragma once
// WinHTTP's failures as error texts.
#include <string>

namespace corvane::net::win {

// "<what>: <WinHTTP's message> (os error <code>)" for the thread's last error.
std::string winhttp_error(const std::string& what);

}  // namespace corvane::net::win
