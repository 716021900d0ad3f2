#pragma once
// Turns the raw data of a registry value into text the way uninstall entries
// are read: only string types count, UTF-16 is decoded with U+FFFD for broken
// code units, trailing NULs go, and the NUL separators of a REG_MULTI_SZ
// become line feeds. REG_EXPAND_SZ stays unexpanded: cmd expands it later.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvane::platform::win {

std::optional<std::string> decode_registry_string(std::uint32_t type, std::span<const std::uint8_t> data);

}  // namespace corvane::platform::win
