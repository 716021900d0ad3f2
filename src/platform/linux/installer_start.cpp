#include "platform/installer_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/linux/spawn_actions.h"
#include "platform/linux/spawn_lock.h"
#include "platform/linux/started_environment.h"
#include "platform/os_error.h"

namespace corvane::platform {
namespace {

struct SpawnAttributes {
  posix_spawnattr_t value;
  SpawnAttributes() { posix_spawnattr_init(&value); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

}  // namespace

Result<void> start_installer(const InstallerStart& start) {
  const std::string program = start.program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Its own session, so that the installer outlives the launcher and is not
  // hit by signals sent to the launcher's terminal or process group. The
  // launcher exits right after, so the child is reaped by init, not by us.
  SpawnAttributes attributes;
  posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSID);
  SpawnFileActions actions;
  posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  pid_t pid = 0;
  int error = 0;
  {
    std::shared_lock starting(spawn_lock());
    error = posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(),
                        started_program_environment());
  }
  if (error != 0) return fail(os_error_text(error));
  return {};
}

}  // namespace corvane::platform
