#include "platform/uninstall_entries.h"

namespace corvane::platform {

// Linux keeps no registry of uninstallers, so there is nothing to visit.
void visit_uninstall_entries(const UninstallVisitor&) {}

}  // namespace corvane::platform
