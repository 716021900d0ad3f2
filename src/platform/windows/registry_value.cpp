#include "platform/windows/registry_value.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace corvane::platform::win {

std::optional<std::string> decode_registry_string(std::uint32_t type, std::span<const std::uint8_t> data) {
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
  // An odd final byte cannot be part of a UTF-16 code unit and is dropped.
  std::wstring units(data.size() / 2, L'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
  while (!units.empty() && units.back() == L'\0') units.pop_back();
  std::string text = narrow(units);
  if (type == REG_MULTI_SZ) {
    for (char& c : text)
      if (c == '\0') c = '\n';
  }
  return text;
}

}  // namespace corvane::platform::win
