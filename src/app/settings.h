#pragma once
// The launcher's settings: one value built at start from what was fixed when
// the executable was built (cmake/Settings.cmake) and the data compiled in
// beside it. Nothing here is read from a file at run time.
#include <cstdint>
#include <span>
#include <string_view>

#include "app/assets.h"

namespace corvane::app {

// The label of the one window the launcher has; the allow-list grants to it.
inline constexpr std::string_view kMainWindowLabel = "main";

struct WindowSettings {
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};

struct UpdaterSettings {
  std::string_view endpoint;      // the manifest URL
  std::string_view pubkey;        // Base64 of a minisign public-key file
  std::string_view install_mode;  // Windows installers: "passive", "basicUi" or "quiet"
  bool allow_http;                // development builds only
};

struct Settings {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view scheme;  // accepted on the command line and in hand-overs
  WindowSettings window;
  UpdaterSettings updater;
  const assets::Table* assets;
  std::span<const std::uint8_t> icon_rgba;  // 32 x 32 pixels, RGBA
};

// The settings this executable was built with.
Settings settings_from_build();

}  // namespace corvane::app
