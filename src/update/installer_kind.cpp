#include "update/installer_kind.h"

#include <algorithm>
#include <initializer_list>

namespace corvane::update {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

Result<InstallerKind> detect_installer_kind(std::span<const std::uint8_t> bytes) {
  // A local file header, an empty archive's end record, a spanned archive's
  // marker, or the "PK00" prefix some tools write before a local file header.
  if (starts_with(bytes, {0x50, 0x4B, 0x03, 0x04}) || starts_with(bytes, {0x50, 0x4B, 0x05, 0x06}) ||
      starts_with(bytes, {0x50, 0x4B, 0x07, 0x08}) ||
      starts_with(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return InstallerKind::Zip;
  }
  if (starts_with(bytes, {0x4D, 0x5A})) return InstallerKind::Nsis;
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return InstallerKind::Msi;
  if (starts_with(bytes, {0x7F, 'E', 'L', 'F'}) || starts_with(bytes, {'#', '!'})) {
    return InstallerKind::Native;
  }
  return fail(std::string(kInvalidFormat));
}

}  // namespace corvane::update
