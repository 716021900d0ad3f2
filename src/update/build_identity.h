#pragma once
// What this build is, as far as choosing an update download goes: the
// operating-system and architecture words and the kind of installer the
// executable was shipped in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::update {

enum class PackageKind { Deb, Rpm, AppImage, Msi, Nsis };

struct BuildIdentity {
  std::string os;    // "windows", "linux"
  std::string arch;  // "x86_64", "aarch64", ...
  std::optional<PackageKind> kind;
};

// The kind recorded in a marker text: its last three letters DEB, RPM, APP,
// MSI or NSS. Anything else (the text packaging did not overwrite) records none.
std::optional<PackageKind> package_kind_from_marker(std::string_view marker);

// `deb`, `rpm`, `appimage`, `msi`, `nsis`; `unknown` for none.
std::string package_kind_word(std::optional<PackageKind> kind);

// The platform keys tried in a per-platform manifest, in order:
// `<os>-<arch>-<kind>` (only when a kind is recorded), then `<os>-<arch>`.
std::vector<std::string> platform_keys(const BuildIdentity& identity);

// This build: the platform words (update/<platform>/build_identity.cpp) and
// the marker (update/installer_marker.h).
BuildIdentity current_build_identity();

// The platform's own words, defined per platform.
std::string_view platform_os_word();
std::string_view platform_arch_word();

}  // namespace corvane::update
