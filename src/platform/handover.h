#pragma once
// The text a later launch hands to the running instance: its current
// directory, "|", its arguments (program path first) joined with "|", then one
// NUL byte, all UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The message tag the receiver accepts; other tags are ignored.
inline constexpr unsigned kHandoverTag = 1542;

// `cwd` is empty when the current directory could not be read or is not
// valid Unicode; the result includes the final NUL.
std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args);

struct Handover {
  std::string cwd;
  std::vector<std::string> args;
};

// Reads up to the first NUL (or the end), replaces invalid UTF-8 and splits at
// every "|": the first piece is the directory, the rest the arguments. So an
// argument that itself holds "|" arrives as two arguments.
Handover decode_handover(std::string_view bytes);

// The current directory as hand-over text: empty when unreadable, not valid
// UTF-8, or holding the field separator "|".
std::string current_dir_for_handover();

}  // namespace corvane::platform
