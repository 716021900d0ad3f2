#pragma once
// What a downloaded update file is, recognised from its first bytes.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"

namespace corvane::update {

enum class InstallerKind {
  Zip,     // unpacked; the installer is taken from inside
  Nsis,    // a Windows executable: the NSIS installer
  Msi,     // a compound file: a Windows Installer package
  Native,  // an ELF program or a `#!` script: a Linux installer run directly
};

inline constexpr std::string_view kInvalidFormat = "invalid updater binary format";
inline constexpr std::string_view kNotInArchive = "binary for the current target not found in the archive";

// Fails with kInvalidFormat for bytes of no known kind.
Result<InstallerKind> detect_installer_kind(std::span<const std::uint8_t> bytes);

// Whether this platform can start an installer of this kind
// (build_identity_<platform>.cpp). Zip is never started itself.
bool platform_starts(InstallerKind kind);

}  // namespace corvane::update
