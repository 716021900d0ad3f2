#pragma once
// Starting a program with CreateProcessW, the one place that does.
#include <windows.h>

#include <string>

#include "core/result.h"
#include "platform/windows/handles.h"

namespace corvane::platform::win {

// Starts `program` with `command_line`, handles not inherited, and hands
// out its process handle (which the caller may drop); the thread handle is
// closed at once. Fails with the system's text.
Result<UniqueHandle> create_process(const std::wstring& program, std::wstring command_line);

}  // namespace corvane::platform::win
