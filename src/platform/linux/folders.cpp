// XDG base directories stand in for the Windows per-user folders: the data home
// for RoamingAppData, the config home for %APPDATA%. Relative values are
// ignored, as the XDG rules require.
#include "platform/folders.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "core/build_config.h"

namespace corvane::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> xdg_home(const char* variable, const char* fallback_below_home) {
  if (auto set = absolute_env(variable)) return set;
  if (auto home = absolute_env("HOME")) return *home / fallback_below_home;
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> app_data_folder() {
  auto base = xdg_home("XDG_DATA_HOME", ".local/share");
  if (!base) return fail("unknown path");
  return *base / std::string(build::kIdentifier);
}

Result<std::filesystem::path> shared_auth_base() {
  auto base = xdg_home("XDG_CONFIG_HOME", ".config");
  if (!base) return fail("APPDATA not set");
  return *base;
}

}  // namespace corvane::platform
