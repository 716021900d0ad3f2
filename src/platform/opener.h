#pragma once
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::platform {

// Opens a URL or file with the desktop's default handler (xdg-open on Linux,
// ShellExecute "open" on Windows). Callers check what they open first (the
// opener's URL rule, platform/final_path.h).
Result<void> open_with_default_handler(const std::string& target);

// Shows `item`, an existing file or folder given by its final path, selected
// in the desktop's file manager: the freedesktop FileManager1 ShowItems call
// on Linux (the containing folder through xdg-open where no file manager
// answers it), SHOpenFolderAndSelectItems on Windows.
Result<void> reveal_in_file_manager(const std::filesystem::path& item);

}  // namespace corvane::platform
