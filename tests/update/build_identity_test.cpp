#include "update/build_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/installer_marker.h"

namespace corvane::update {
namespace {

TEST(BuildIdentity, MarkerCodesAndPlatformKeys) {
  const std::pair<std::string_view, std::optional<PackageKind>> markers[] = {
      {"CORVANE_INSTALLER_KIND::DEB", PackageKind::Deb},
      {"CORVANE_INSTALLER_KIND::RPM", PackageKind::Rpm},
      {"CORVANE_INSTALLER_KIND::APP", PackageKind::AppImage},
      {"CORVANE_INSTALLER_KIND::MSI", PackageKind::Msi},
      {"CORVANE_INSTALLER_KIND::NSS", PackageKind::Nsis},
      {"CORVANE_INSTALLER_KIND::UNK", std::nullopt},
      {"CORVANE_INSTALLER_KIND::nss", std::nullopt},
      {"NSS", std::nullopt},
  };
  for (const auto& [marker, kind] : markers) EXPECT_EQ(package_kind_from_marker(marker), kind) << marker;

  // The compiled-in marker is the untouched default in a build that packaging has not seen.
  EXPECT_EQ(installer_kind_marker().size(), 27u);
  EXPECT_EQ(current_build_identity().kind, std::nullopt);

  EXPECT_EQ(platform_keys({"windows", "x86_64", PackageKind::Nsis}),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys({"linux", "aarch64", PackageKind::AppImage}),
            (std::vector<std::string>{"linux-aarch64-appimage", "linux-aarch64"}));
  EXPECT_EQ(platform_keys({"linux", "x86_64", std::nullopt}), (std::vector<std::string>{"linux-x86_64"}));
}

}  // namespace
}  // namespace corvane::update
