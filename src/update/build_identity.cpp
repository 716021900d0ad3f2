#include "update/build_identity.h"

#include "update/installer_marker.h"

namespace corvane::update {

std::optional<PackageKind> package_kind_from_marker(std::string_view marker) {
  // Only the code is read; the prefix is not compared so that the prefix text
  // exists exactly once in the executable, where packaging looks for it.
  if (marker.size() != 27) return std::nullopt;
  const std::string_view code = marker.substr(24);
  if (code == "DEB") return PackageKind::Deb;
  if (code == "RPM") return PackageKind::Rpm;
  if (code == "APP") return PackageKind::AppImage;
  if (code == "MSI") return PackageKind::Msi;
  if (code == "NSS") return PackageKind::Nsis;
  return std::nullopt;
}

std::string package_kind_word(std::optional<PackageKind> kind) {
  if (!kind) return "unknown";
  switch (*kind) {
    case PackageKind::Deb:
      return "deb";
    case PackageKind::Rpm:
      return "rpm";
    case PackageKind::AppImage:
      return "appimage";
    case PackageKind::Msi:
      return "msi";
    case PackageKind::Nsis:
      return "nsis";
  }
  return "unknown";
}

std::vector<std::string> platform_keys(const BuildIdentity& identity) {
  const std::string base = identity.os + '-' + identity.arch;
  if (!identity.kind) return {base};
  return {base + '-' + package_kind_word(identity.kind), base};
}

BuildIdentity current_build_identity() {
  return {std::string(platform_os_word()), std::string(platform_arch_word()),
          package_kind_from_marker(installer_kind_marker())};
}

}  // namespace corvane::update
