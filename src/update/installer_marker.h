#pragma once
// The installer-kind marker: a text compiled into the executable that
// packaging overwrites in place to record which kind of installer shipped it
// (read by package_kind_from_marker in build_identity.h).
#include <string>

namespace corvane::update {

// The marker text as it lies in this executable: "CORVANE_INSTALLER_KIND::"
// and three letters, "UNK" until packaging wrote DEB, RPM, APP, MSI or NSS.
std::string installer_kind_marker();

}  // namespace corvane::update
