#include "update/build_identity.h"

namespace corvane::update {

std::string_view platform_os_word() { return "linux"; }

// The architecture the compiler built for, in the words update manifests use.
std::string_view platform_arch_word() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

}  // namespace corvane::update

#include "update/installer_kind.h"

namespace corvane::update {

// Linux runs its own installers (an ELF program or a script). The Windows
// kinds are refused before anything is written, since nothing here can start
// them and the launcher would end with nothing installed.
bool platform_starts(InstallerKind kind) { return kind == InstallerKind::Native; }

}  // namespace corvane::update
