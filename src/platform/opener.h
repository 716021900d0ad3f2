#pragma once
#include <string>

#include "core/result.h"

namespace corvane::platform {

// Opens a URL or file with the desktop's default handler (xdg-open on Linux,
// ShellExecute "open" on Windows).
Result<void> open_with_default_handler(const std::string& target);

}  // namespace corvane::platform
