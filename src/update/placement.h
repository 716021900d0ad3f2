#pragma once
// Putting a verified update on disk: a fresh folder in the temporary
// directory, the installer file in it (or the unpacked archive), and the
// installer to start.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/result.h"
#include "update/installer_kind.h"

namespace corvane::update {

// Creates `<product>-<version>-updater-` plus six random letters and digits
// inside `temp_root`, failing rather than reusing a folder that exists. The
// folder is left in place afterwards (the updater removes it when the
// update goes no further).
Result<std::filesystem::path> create_update_folder(const std::filesystem::path& temp_root,
                                                   std::string_view product, std::string_view version);

struct PlacedInstaller {
  InstallerKind kind;  // Nsis, Msi or Native, never Zip
  std::filesystem::path path;
};

// Writes the installer into `folder`: `<product>-<version>-installer.exe` or
// `.msi`, or `.run` for a Linux installer (made executable by its owner). A ZIP
// archive is unpacked and the first top-level `exe` or `msi` file in the
// folder's listing order is taken.
Result<PlacedInstaller> place_installer(std::span<const std::uint8_t> bytes, InstallerKind kind,
                                        const std::filesystem::path& folder, std::string_view product,
                                        std::string_view version);

}  // namespace corvane::update
