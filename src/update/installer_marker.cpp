#include "update/installer_marker.h"

#include <string>

// The installer-kind marker. Packaging finds the 24-byte prefix
// "CORVANE_INSTALLER_KIND::" in the executable (it must occur exactly once) and
// overwrites the three letters after it with DEB, RPM, APP, MSI or NSS
// (scripts/set-installer-kind). The array is volatile and kept by the linker so
// that the compiler neither folds the text into the code nor drops it, and every
// read sees the bytes as they lie in the file.
extern "C" {
[[gnu::used]] volatile char corvane_installer_kind_marker[28] = "CORVANE_INSTALLER_KIND::UNK";
}

namespace corvane::update {

std::string installer_kind_marker() {
  std::string text;
  for (std::size_t i = 0; i + 1 < sizeof corvane_installer_kind_marker; ++i) {
    text += corvane_installer_kind_marker[i];
  }
  return text;
}

}  // namespace corvane::update
