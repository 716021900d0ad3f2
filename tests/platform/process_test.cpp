// Programs the launcher starts get descriptors 0-2 and nothing else: each
// starter runs a real program whose /proc/<pid>/fd is listed while this
// process holds descriptors without close-on-exec, as libraries leave them.
// Nor do they get the variables the launcher set for itself: each starter
// runs /usr/bin/env, which writes down the environment it was given.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/workers.h"
#include "platform/installer_start.h"
#include "platform/linux/started_environment.h"
#include "platform/opener.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using corvane::testing::read_text;
using corvane::testing::TempFolder;

// The started shell writes its process id (under the final name only once
// complete) and becomes a program that waits, whose descriptors are then
// listed from outside.
std::string waiting_script(const std::filesystem::path& out) {
  const std::string partial = out.string() + ".partial";
  return "echo $$ >'" + partial + "' && mv '" + partial + "' '" + out.string() + "' && exec sleep 30";
}

// Waits up to 5 s for `path` to exist (or, with `present` false, to be gone).
void wait_for(const std::filesystem::path& path, bool present = true) {
  for (int i = 0; i < 500 && std::filesystem::exists(path) != present; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string descriptors_of(pid_t pid) {
  std::set<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    numbers.insert(std::stoi(entry.path().filename().string()));
  std::string text;
  for (int n : numbers) text += std::to_string(n) + " ";
  return text;
}

TEST(StartedPrograms, InheritOnlyTheStandardDescriptors) {
  const int file = ::open("/dev/null", O_RDONLY);
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(file, 3);
  ASSERT_GE(socket, 3);

  TempFolder folder;
  const struct {
    const char* starter;
    std::function<Result<void>(const std::filesystem::path&)> start;
  } cases[] = {
      {"shell command", [](const auto& out) { return start_shell_command(waiting_script(out)); }},
      {"installer",
       [](const auto& out) {
         return start_installer({"/bin/sh", {"-c", waiting_script(out)}, ""});
       }},
  };
  for (const auto& c : cases) {
    const auto out = folder / c.starter;
    ASSERT_TRUE(c.start(out)) << c.starter;
    wait_for(out);
    const pid_t pid = static_cast<pid_t>(std::stol(read_text(out)));
    // The shell and then the waiting program open files of their own for a
    // moment while they start (locale data); an inherited descriptor stays.
    std::string descriptors = descriptors_of(pid);
    for (int i = 0; i < 300 && descriptors != "0 1 2 "; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      descriptors = descriptors_of(pid);
    }
    EXPECT_EQ(descriptors, "0 1 2 ") << c.starter;
    ::kill(pid, SIGKILL);
  }
  ::close(file);
  ::close(socket);
}

// A started program that has ended is reaped, not left as a zombie; one that
// runs on does not hold up the way out of the launcher, which asks the
// reaper (a counted worker) to stop and gets it at once.
TEST(StartedPrograms, AreReapedAndDoNotHoldUpTheWayOut) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  TempFolder folder;
  const auto out = folder / "pid";
  const std::string partial = out.string() + ".partial";
  ASSERT_TRUE(
      start_shell_command("echo $$ >'" + partial + "' && mv '" + partial + "' '" + out.string() + "'"));
  wait_for(out);
  const std::filesystem::path proc = "/proc/" + read_text(out).substr(0, read_text(out).find('\n'));
  // A zombie keeps its /proc entry until it is reaped.
  wait_for(proc, false);
  EXPECT_FALSE(std::filesystem::exists(proc));

  EXPECT_EXIT(
      {
        if (!start_shell_command("exec sleep 5")) std::exit(2);
        std::exit(workers::finish(std::chrono::seconds(4)) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A shell command that writes the environment it was given to `out`, under
// the final name only once complete.
std::string environment_script(const std::filesystem::path& out) {
  const std::string partial = out.string() + ".partial";
  return "/usr/bin/env >'" + partial + "' && mv '" + partial + "' '" + out.string() + "'";
}

// The launcher keeps the variables it set for its own libraries for its whole
// life; each way of starting a program gives it the environment without them,
// and with everything else (a value the user set among it).
TEST(StartedPrograms, DoNotInheritWhatTheLauncherSetForItself) {
  TempFolder folder;
  // The desktop's opener is xdg-open from the search path: here one that
  // writes down its environment into the file it is asked to open.
  const auto bin = folder / "bin";
  std::filesystem::create_directory(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\n/usr/bin/env >\"$1.partial\" && mv \"$1.partial\" \"$1\"\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  ::setenv("CORVANE_TEST_FOR_LAUNCHER", "1", 1);
  ::setenv("CORVANE_TEST_FROM_USER", "kept", 1);
  const std::vector<std::string> kept_back = {"CORVANE_TEST_FOR_LAUNCHER"};
  keep_from_started_programs(kept_back);

  const auto program = folder / "program";
  std::ofstream(program) << "#!/bin/sh\n" << environment_script(folder / "detached program") << "\n";
  const struct {
    const char* starter;
    std::function<Result<void>(const std::filesystem::path&)> start;
  } cases[] = {
      {"shell command", [](const auto& out) { return start_shell_command(environment_script(out)); }},
      {"installer",
       [](const auto& out) {
         return start_installer({"/bin/sh", {"-c", environment_script(out)}, ""});
       }},
      {"detached program", [&](const auto&) { return start_detached(program); }},
      {"opener", [](const auto& out) { return open_with_default_handler(out.string()); }},
  };
  for (const auto& c : cases) {
    const auto out = folder / c.starter;
    ASSERT_TRUE(c.start(out)) << c.starter;
    wait_for(out);
    const std::string environment = "\n" + read_text(out);
    EXPECT_NE(environment.find("\nCORVANE_TEST_FROM_USER=kept\n"), std::string::npos) << c.starter;
    EXPECT_EQ(environment.find("\nCORVANE_TEST_FOR_LAUNCHER="), std::string::npos) << c.starter;
  }
  // The launcher itself keeps it.
  EXPECT_STREQ(std::getenv("CORVANE_TEST_FOR_LAUNCHER"), "1");
  ::setenv("PATH", path.c_str(), 1);
  ::unsetenv("CORVANE_TEST_FOR_LAUNCHER");
  ::unsetenv("CORVANE_TEST_FROM_USER");
}

}  // namespace
}  // namespace corvane::platform
