// Starting programs without waiting for them, and ending an app's programs.
// A started program runs in its own session, so it outlives the launcher and
// gets no signals meant for the launcher's terminal. Each started child is
// reaped by a small detached thread blocked in waitpid() on that one pid: this
// keeps exited programs from lingering as zombies without touching any other
// child of the process (SIGCHLD stays as it is, so GLib and others that wait
// for their own children keep working).
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/linux/spawn_actions.h"
#include "platform/linux/spawn_lock.h"
#include "platform/os_error.h"

extern char** environ;

namespace corvane::platform {
namespace {

void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Result<void> spawn_detached(const char* program, std::vector<char*> argv) {
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // Worker threads may block signals; the new program starts with a clean
  // mask and default handlers, in a session of its own.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  SpawnFileActions actions;
  pid_t pid = 0;
  int error = 0;
  {
    std::shared_lock starting(spawn_lock());
    error = ::posix_spawn(&pid, program, &actions.value, &attr, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attr);
  if (error != 0) return fail(os_error_text(error));
  reap_in_background(pid);
  return {};
}

}  // namespace

Result<void> start_detached(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  // A downloaded file arrives without execute permission; the owner gets it.
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) == 0 &&
      ::chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0) {
    return fail(last_os_error_text());
  }
  std::string program = path.string();
  return spawn_detached(program.c_str(), {program.data()});
}

Result<void> start_shell_command(const std::string& command) {
  std::string sh = "/bin/sh";
  std::string dash_c = "-c";
  std::string text = command;
  return spawn_detached(sh.c_str(), {sh.data(), dash_c.data(), text.data()});
}

}  // namespace corvane::platform
