#include <spawn.h>

#include <cerrno>
#include <cstring>

#include "platform/relaunch.h"

extern char** environ;

namespace corvane::platform {

Result<void> start_new_copy(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // /proc/self/exe is this executable even if its file was replaced since.
  const int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  return {};
}

}  // namespace corvane::platform
