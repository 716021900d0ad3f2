#pragma once
// Per-user folders. Linux forms: XDG data and config homes; Windows: the
// RoamingAppData known folder and %APPDATA%.
#include <filesystem>

#include "core/result.h"

namespace corvane::platform {

// The launcher's application data folder (identifier appended); "unknown path"
// when the per-user folder cannot be resolved.
Result<std::filesystem::path> app_data_folder();

// The folder that holds Corvane/auth.json; "APPDATA not set" when unknown.
Result<std::filesystem::path> shared_auth_base();

// Creates the folder and the missing ones above it; one that exists already
// is fine. Fails with the system's text ("... (os error N)").
Result<void> create_folders(const std::filesystem::path& folder);

}  // namespace corvane::platform
