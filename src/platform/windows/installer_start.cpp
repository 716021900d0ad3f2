/*
 * Starts an installer by handing its program and parameters to the shell.
 */
#include "platform/installer_start.h"

#include "platform/windows/shell_open.h"

namespace corvane::platform {

Result<void> start_installer(const InstallerStart& start) {
  return win::shell_open(start.program, start.parameters);
}

}  // namespace corvane::platform
