#pragma once
// The launcher's configuration record. Every value is fixed when the
// executable is built (cmake/Settings.cmake); nothing here is read at run time.
#include <array>
#include <string_view>

#include "app/build_config.h"
#include "core/json.h"

namespace corvane::config {

inline constexpr std::string_view kProductName = build::kProductName;
inline constexpr std::string_view kVersion = build::kVersion;
inline constexpr std::string_view kIdentifier = build::kIdentifier;

// The package information compiled in beside the record carries the same
// name and version.
struct PackageInfo {
  std::string_view name;
  std::string_view version;
};
inline constexpr PackageInfo kPackage{kProductName, kVersion};

// The one window the launcher declares.
struct WindowSettings {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
  bool maximized;
  bool fullscreen;
  bool visible;
  bool focus;
  bool decorations;
  bool zoom_hotkeys;
  bool incognito;
  bool autofill;
};
inline constexpr WindowSettings kMainWindow{
    .label = "main",
    .url = "index.html",
    .title = "Corvane",
    .width = 1040,
    .height = 680,
    .min_width = 900,
    .min_height = 600,
    .resizable = true,
    .maximized = false,
    .fullscreen = false,
    .visible = true,
    .focus = true,
    .decorations = true,
    .zoom_hotkeys = false,
    .incognito = false,
    .autofill = true,
};

// Schemes accepted on the command line and in hand-overs.
inline constexpr std::array<std::string_view, 1> kDeepLinkSchemes{build::kScheme};

// The updater section, as the updater reads it: {"endpoints", "pubkey",
// "windows": {"installMode"}}.
Json updater_section();

}  // namespace corvane::config
