#pragma once
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvane::commands {

// Accepts `value` only as exactly one file or folder name: not empty, not "."
// or "..", and without "/", "\", ":" or a NUL character (which the system
// would take as the end of the name). `what` names the argument in the refusal.
// On Windows, also refuses what the file system would not keep as given (see
// below).
Result<void> check_path_component(std::string_view what, const std::string& value);

// A device name Windows reserves ("con", "nul", "aux", "prn", "conin$",
// "conout$", "com" or "lpt" with a digit 0-9 or a superscript digit 1-3, any
// letter case, with or without an extension), or a name ending in a dot or a
// space (which Windows drops).
bool is_windows_unsafe_name(std::string_view name);

// The platform's part: the refusal text for a name this system's file system
// would not keep as given, or nothing.
Result<void> check_platform_name(std::string_view what, std::string_view name);

// The form under which names are compared when two calls must not work on the
// same file: the name itself on Linux; on Windows, whose file system does not
// tell letter cases apart, its lower-case form upper-cased again, so that
// names one casing or the other makes equal ("App" and "app", "ſ" and "s",
// "ı" and "i") are one claim.
std::string name_key(std::string_view name);

}  // namespace corvane::commands
