#pragma once
// A folder for the user alone. The web view keeps the page's local storage,
// the session token among it, in files it creates readable by everyone
// (0644), in folders it creates 0755; a profile folder of mode 0700 closes
// them off from every other local user.
#include <filesystem>

#include "core/result.h"

namespace corvane::shell {

// Creates `folder` with mode 0700 (the folders above it as usual), or sets
// that mode on the folder found there, as an older launcher left it. Fails
// with the system's text when `folder` cannot be made or is not a folder.
[[nodiscard]] Result<void> make_private_folder(const std::filesystem::path& folder);

}  // namespace corvane::shell
