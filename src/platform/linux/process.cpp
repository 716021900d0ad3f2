// Starting programs without waiting for them, and ending an app's programs.
// A started program runs in its own session, so it outlives the launcher and
// gets no signals meant for the launcher's terminal. The started children are
// reaped by one counted worker (core/workers.h) that asks waitpid() about each
// of their pids now and then while any of them runs: this keeps exited
// programs from lingering as zombies without touching any other child of the
// process (SIGCHLD stays as it is, so GLib and others that wait for their own
// children keep working), and the way out of the process waits for no more
// than the reaper's next look. Children still running then are reaped by the
// system once the launcher has gone.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/workers.h"
#include "platform/linux/spawn_actions.h"
#include "platform/linux/spawn_lock.h"
#include "platform/linux/started_environment.h"
#include "platform/linux/unique_fd.h"
#include "platform/os_error.h"

namespace corvane::platform {
namespace {

// How often the reaper looks: an exited program stays a zombie at most this
// long, which costs the system nothing but a process table entry.
constexpr std::chrono::milliseconds kReapInterval{1000};

// The started programs not yet reaped, and whether a reaper runs for them.
// Never destroyed: the reaper may look at it while the process exits.
struct Started {
  std::mutex mutex;
  std::vector<pid_t> pids;
  bool reaping = false;
};
Started& started() {
  static Started* const value = new Started;
  return *value;
}

// True once `pid` has been reaped (or is no child of ours any more).
bool reaped(pid_t pid) {
  int status = 0;
  pid_t answer = 0;
  do {
    answer = ::waitpid(pid, &status, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  return answer != 0;
}

// The reaper's work: ends once every started program has been reaped, or
// when the process is on its way out.
void reap_started_programs() {
  Started& s = started();
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      std::erase_if(s.pids, reaped);
      if (s.pids.empty() || workers::stopping()) {
        s.reaping = false;
        return;
      }
    }
    workers::pause_unless_stopping(kReapInterval);
  }
}

void reap_in_background(pid_t pid) {
  Started& s = started();
  std::lock_guard lock(s.mutex);
  s.pids.push_back(pid);
  if (s.reaping) return;
  // Without a worker (the launcher is closing) the program stays unreaped
  // until the launcher has gone and the system reaps it.
  s.reaping = workers::start(reap_started_programs).has_value();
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
    error = ::posix_spawn(&pid, program, &actions.value, &attr, argv.data(), started_program_environment());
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

// Ending an app's programs, the Linux form: instead of ending every process of an
// image name, the user's own processes are ended whose executable lies in the
// app folder, and interpreted programs whose script lies there (the kernel
// starts a "#!" script as the interpreter with the script's path as the first
// argument after the interpreter's own options).
namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

bool lies_in(const fs::path& path, const std::string& folder_prefix) {
  return path.string().starts_with(folder_prefix);
}

std::optional<fs::path> read_link(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  // The link of an executable deleted while it runs ends in " (deleted)".
  std::string text = target.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return fs::path(text);
}

std::vector<std::string> command_line(const fs::path& proc) {
  std::ifstream in(proc / "cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Whether `file` is a regular file that begins with "#!". Opened without
// waiting: any program's argument can name a named pipe or a device, whose
// plain open would wait for a writer for ever.
bool starts_with_shebang(const fs::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char head[2] = {};
  return ::read(fd.get(), head, 2) == 2 && head[0] == '#' && head[1] == '!';
}

// The script an interpreter may run: its first argument that is not an
// option, taken relative to the process's working folder. Whether it is one
// (a "#!" file, so that a viewer or editor that merely opened a file of the
// app is spared) is asked only of a path inside the app's folder.
std::optional<fs::path> script_of(const fs::path& proc) {
  auto args = command_line(proc);
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i].starts_with('-')) continue;
    fs::path script(args[i]);
    if (script.is_relative()) {
      auto cwd = read_link(proc / "cwd");
      if (!cwd) return std::nullopt;
      script = *cwd / script;
    }
    return script.lexically_normal();
  }
  return std::nullopt;
}

bool is_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  // A zombie has ended; only its parent's wait is missing.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

}  // namespace

void end_app_processes(const fs::path& app_folder) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(app_folder, ec);
  if (ec) folder = app_folder.lexically_normal();
  std::string prefix = folder.string();
  if (!prefix.ends_with('/')) prefix += '/';

  const pid_t self = ::getpid();
  const uid_t user = ::getuid();
  std::vector<pid_t> ended;
  // Stepping with an error code: nothing here may throw out of an uninstall.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    struct stat owner {};
    if (pid == self || ::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != user) continue;

    auto exe = read_link(entry.path() / "exe");
    bool belongs = exe && lies_in(*exe, prefix);
    if (!belongs) {
      auto script = script_of(entry.path());
      belongs = script && lies_in(*script, prefix) && starts_with_shebang(*script);
    }
    if (belongs && ::kill(pid, SIGKILL) == 0) ended.push_back(pid);
  }

  // SIGKILL is delivered asynchronously; wait briefly so that the folder is
  // not removed under programs still holding it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (pid_t pid : ended) {
    while (!is_gone(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace corvane::platform
