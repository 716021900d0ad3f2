#pragma once
// The uninstall entries that programs register with the system. Windows reads
// the registry; Linux has no such registry and reports no entries.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

struct UninstallEntry {
  std::optional<std::string> display_name;
  std::optional<std::string> quiet_uninstall_string;
  std::optional<std::string> uninstall_string;
};

// Visits the entries of each location in search order; the visitor returns
// false to stop.
using UninstallVisitor = std::function<bool(const UninstallEntry&)>;
void visit_uninstall_entries(const UninstallVisitor& visit);

}  // namespace corvane::platform
