/*
 * Starts this executable again with the given arguments and returns without waiting for it,
 * reporting a failed start as an error text.
 */
#include "platform/relaunch.h"

#include <spawn.h>

#include <shared_mutex>

#include "platform/linux/spawn_actions.h"
#include "platform/linux/spawn_lock.h"
#include "platform/linux/started_environment.h"
#include "platform/os_error.h"

namespace corvane::platform {

Result<void> start_new_copy(const std::vector<std::string>& args) {
  // argv points into these strings, so the copy must outlive the spawn; args[0] becomes the new
  // program's argv[0], not its first option.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  SpawnFileActions actions;
  pid_t pid = 0;
  int rc = 0;
  {
    std::shared_lock starting(spawn_lock());
    // /proc/self/exe is this executable even if its file was replaced since.
    rc = posix_spawn(&pid, "/proc/self/exe", &actions.value, nullptr, argv.data(),
                     started_program_environment());
  }
  if (rc != 0) return fail(os_error_text(rc));
  return {};
}

}  // namespace corvane::platform
