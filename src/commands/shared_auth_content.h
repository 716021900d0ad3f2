#pragma once
#include <cstdint>
#include <string>

namespace corvane::commands {

// {"savedAt":N,"token":"…"} in compact form: no white space, no newline.
// Quotes, backslashes and control characters are escaped (control characters
// without a short form as lower-case \u00xx); "/" and non-ASCII characters are
// written as they are, in UTF-8. Invalid UTF-8 in `token` becomes U+FFFD.
std::string shared_auth_content(std::uint64_t saved_at, const std::string& token);

}  // namespace corvane::commands
