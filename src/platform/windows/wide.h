#pragma once
// Conversions between the UTF-8 the launcher uses everywhere and the UTF-16
// that Win32 speaks. Both directions replace what cannot be decoded by U+FFFD
// instead of failing, because texts from the registry, the hand-over message
// or the file system must never stop a command.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// Like narrow(), but nothing when the text holds an unpaired surrogate, for
// the places where "not valid Unicode" must be told apart (environment values).
std::optional<std::string> narrow_exact(std::wstring_view utf16);

}  // namespace corvane::platform::win
