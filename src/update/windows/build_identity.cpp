#include "update/build_identity.h"

namespace corvane::update {

// The launcher ships for 64-bit Windows on x86_64 only.
std::string_view platform_os_word() { return "windows"; }
std::string_view platform_arch_word() { return "x86_64"; }

}  // namespace corvane::update

#include "update/installer_kind.h"

namespace corvane::update {

bool platform_starts(InstallerKind kind) { return kind == InstallerKind::Nsis || kind == InstallerKind::Msi; }

}  // namespace corvane::update
