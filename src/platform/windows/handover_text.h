#pragma once
// The text a later launch hands to the running instance:
// "<current directory>|<arg0>|<arg1>…" in UTF-8 followed by one NUL byte.
#include <cstddef>
#include <string>
#include <vector>

namespace corvane::platform::win {

inline constexpr unsigned long kHandoverMarker = 1542;  // COPYDATASTRUCT::dwData

// The bytes to send, the final NUL included.
std::string encode_handover(const std::string& cwd, const std::vector<std::string>& args);

struct Handover {
  std::string cwd;
  std::vector<std::string> args;
};

// Reads at most `size` bytes of `data` (which may be null) up to the first
// NUL, replaces invalid UTF-8 and splits at every "|": the first piece is the
// directory, the rest the arguments in order.
Handover decode_handover(const void* data, std::size_t size);

}  // namespace corvane::platform::win
