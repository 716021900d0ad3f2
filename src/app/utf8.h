#pragma once
#include <string>
#include <string_view>

namespace corvane {

// Returns `bytes` with every invalid UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal invalid subpart (the usual "lossy" decoding).
std::string utf8_lossy(std::string_view bytes);

// Decodes %XX escapes; malformed escapes are kept as they stand. The result is
// then made valid UTF-8 by utf8_lossy.
std::string percent_decode_lossy(std::string_view text);

}  // namespace corvane
