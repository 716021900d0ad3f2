/*
 * Gathers the build constants, the embedded asset table and the icon pixels into one value. The
 * text views, table pointer and icon span own nothing, so the data they refer to must outlive the
 * returned value and its copies.
 */
#include "app/settings.h"

#include "app/window_icon.h"
#include "core/build_config.h"

namespace corvane::app {

Settings settings_from_build() {
  return Settings{
      .product_name = build::kProductName,
      .version = build::kVersion,
      .identifier = build::kIdentifier,
      .scheme = build::kScheme,
      .window =
          {.title = build::kProductName, .width = 1040, .height = 680, .min_width = 900, .min_height = 600},
      .updater = {.endpoint = build::kUpdateEndpoint,
                  .pubkey = build::kUpdatePubkey,
                  .install_mode = build::kWindowsInstallMode,
                  .allow_http = build::kAllowHttpUpdater},
      .assets = &assets::embedded(),
      .icon_rgba = window_icon_rgba(),
  };
}

}  // namespace corvane::app
