#pragma once
// The texts of Windows error codes, from a message table.
#include <windows.h>

#include <string>

namespace corvane::platform::win {

// The message for `code` in `module`'s message table, the system's when
// `module` is null, without the line break such messages end in. Empty when
// the table has none.
std::string message_text(DWORD code, HMODULE module = nullptr);

}  // namespace corvane::platform::win
