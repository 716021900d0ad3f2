#pragma once
// The status of an HTTP answer as the error texts quote it.
#include <string>

namespace corvane::net {

// "404 Not Found"; a code without a standard phrase gives "599 <unknown status code>".
std::string status_text(int status);

}  // namespace corvane::net
