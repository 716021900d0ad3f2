#pragma once
#include <cstdint>
#include <span>

namespace corvane::app {

// The window icon: 32 x 32 pixels, RGBA, 4096 bytes (icons/window-32x32.rgba,
// compiled in by the build).
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace corvane::app
