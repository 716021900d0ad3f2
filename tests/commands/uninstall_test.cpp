// uninstall_app with real running programs and real folders.
#include "commands/uninstall.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/temp_home.h"

extern char** environ;

namespace corvane::commands {
namespace {

using corvane::testing::TempHome;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

pid_t spawn(const fs::path& program, std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string path = program.string();
  argv.push_back(path.data());
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0) << path;
  return pid;
}

// How the child ended within a few seconds: the signal that ended it, 0 for
// a normal exit, or -1 when it is still running.
int ending_signal(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(Uninstall, EndsTheAppsProgramsAndRemovesItsFolder) {
  TempHome home;
  const fs::path folder = home.apps() / "notes";
  fs::create_directories(folder / "lib");
  fs::copy_file("/bin/sleep", folder / "notes-bin");
  std::ofstream(folder / "run.sh") << "#!/bin/sh\nwhile :; do sleep 1; done\n";
  fs::permissions(folder / "run.sh", fs::perms::owner_all);
  std::ofstream(folder / "lib" / "data.txt") << "data";

  const pid_t binary = spawn(folder / "notes-bin", {"60"});
  const pid_t script = spawn(folder / "run.sh", {});
  const pid_t outsider = spawn("/bin/sleep", {"60"});

  EXPECT_EQ(uninstall_app("notes", std::nullopt), Result<Uninstalled>(Uninstalled::FolderOnly));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_directory(home.apps())) << "only the app's own folder goes";
  EXPECT_EQ(ending_signal(binary), SIGKILL);
  EXPECT_EQ(ending_signal(script), SIGKILL);

  int status = 0;
  EXPECT_EQ(waitpid(outsider, &status, WNOHANG), 0) << "a program outside the folder keeps running";
  kill(outsider, SIGKILL);
  waitpid(outsider, &status, 0);
}

// Any program's first argument is looked at as a script it may run: one
// naming a named pipe (here a reader waiting for a writer) must not be opened
// the way that waits for a writer, or the uninstall waits with it.
TEST(Uninstall, IsNotHeldUpByANamedPipeInAnotherProgramsArguments) {
  TempHome home;
  fs::create_directories(home.apps() / "notes");
  const fs::path pipe = home.root / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const pid_t reader = spawn("/bin/cat", {pipe.string()});

  auto uninstall = std::async(std::launch::async, [] { return uninstall_app("notes", std::nullopt); });
  const bool ended = uninstall.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // A writer that comes and goes lets every open that waits go on, and the
  // reads after it end, so that a failing run ends too.
  if (const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
  EXPECT_TRUE(ended) << "the uninstall waited on the pipe";
  EXPECT_EQ(uninstall.get(), Result<Uninstalled>(Uninstalled::FolderOnly));
  kill(reader, SIGKILL);
  int status = 0;
  waitpid(reader, &status, 0);
}

TEST(Uninstall, AnswersFalseWithoutARegisteredUninstaller) {
  TempHome home;
  const std::optional<std::string> names[] = {std::nullopt, "", "   ", "\t\xc2\xa0\xe3\x80\x80", "Notes"};
  for (const auto& name : names) {
    fs::create_directories(home.apps() / "notes");
    std::ofstream(home.apps() / "notes" / "notes.sh") << "x";
    EXPECT_EQ(uninstall_app("notes", name), Result<Uninstalled>(Uninstalled::FolderOnly))
        << name.value_or("(none)");
    EXPECT_FALSE(fs::exists(home.apps() / "notes"));
  }
  // An app that was never downloaded: nothing to do and nothing created.
  fs::remove_all(home.root / "data");
  EXPECT_EQ(uninstall_app("never", "Never"), Result<Uninstalled>(Uninstalled::FolderOnly));
  EXPECT_FALSE(fs::exists(home.root / "data"));
}

TEST(Uninstall, RefusesASlugThatIsNotOneFolderName) {
  TempHome home;
  fs::create_directories(home.apps() / "keep");
  for (const char* slug : {"", ".", "..", "../keep", "a/b", "a\\b", "c:"}) {
    auto result = uninstall_app(slug, std::nullopt);
    ASSERT_FALSE(result) << slug;
    EXPECT_THAT(result.error(), HasSubstr("single file or folder name"));
  }
  EXPECT_TRUE(fs::is_directory(home.apps() / "keep"));
}

TEST(Uninstall, StartsTheRegisteredUninstallerWithoutWaitingForIt) {
  TempHome home;
  fs::create_directories(home.apps() / "notes");
  const fs::path out = home.root / "out.txt";
  const fs::path release = home.root / "release";
  // The command waits for a file the test creates only after the answer came,
  // so the answer cannot have waited for the command.
  const std::string command = "while [ ! -e '" + release.string() +
                              "' ]; do sleep 0.05; done; echo \"ran $((1+1))\" > '" + out.string() + "'";
  int searches = 0;
  const UninstallEntrySource entries = [&](const platform::UninstallVisitor& visit) {
    ++searches;
    visit({"Notes 2.4.1", std::nullopt, command});
  };

  EXPECT_EQ(uninstall_app("notes", "   ", entries), Result<Uninstalled>(Uninstalled::FolderOnly));
  EXPECT_EQ(searches, 0) << "a blank name makes no search";

  EXPECT_EQ(uninstall_app("notes", "notes", entries), Result<Uninstalled>(Uninstalled::UninstallerStarted));
  EXPECT_FALSE(fs::exists(home.apps() / "notes"));
  EXPECT_FALSE(fs::exists(out));
  std::ofstream(release) << "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (corvane::testing::read_file(out) != "ran 2\n" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(corvane::testing::read_file(out), "ran 2\n") << "the command ran through the shell";
}

// Removing "Note" must never run NoteTaker Pro's uninstaller: entries that
// only come close start nothing, and the page is told to ask the user.
TEST(Uninstall, EntriesThatOnlyComeCloseStartNothing) {
  TempHome home;
  const fs::path ran = home.root / "ran.txt";
  const std::string command = "echo ran > '" + ran.string() + "'";
  const std::vector<platform::UninstallEntry> close = {
      {"NoteTaker Pro", command, std::nullopt},
      {"Note 1 (x86)", std::nullopt, command},
      {"Note 1 (x64)", std::nullopt, command},
  };
  const UninstallEntrySource entries = [&](const platform::UninstallVisitor& visit) {
    for (const auto& entry : close) visit(entry);
  };
  for (const char* name : {"Note", "note 1", "NoteTaker"}) {
    fs::create_directories(home.apps() / "note");
    const auto result = uninstall_app("note", name, entries);
    EXPECT_EQ(result, Result<Uninstalled>(Uninstalled::ManualNeeded)) << name;
    EXPECT_FALSE(fs::exists(home.apps() / "note")) << "the folder goes all the same";
  }
  EXPECT_EQ(uninstall_reply(Uninstalled::ManualNeeded), Json("manual_needed"));
  EXPECT_EQ(uninstall_reply(Uninstalled::UninstallerStarted), Json(true));
  EXPECT_EQ(uninstall_reply(Uninstalled::FolderOnly), Json(false));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(ran)) << "no uninstaller was started";
}

// Sets or clears the immutable flag, which stops even the superuser from
// deleting a file; false where the file system or the user cannot.
bool set_immutable(const fs::path& file, bool on) {
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST(Uninstall, AFolderThatCannotBeRemovedFailsAndStartsNoUninstaller) {
  TempHome home;
  const fs::path locked = home.apps() / "notes" / "in-use.bin";
  fs::create_directories(locked.parent_path());
  std::ofstream(locked) << "x";
  std::ofstream(home.apps() / "notes" / "other.txt") << "y";
  if (!set_immutable(locked, true)) GTEST_SKIP() << "this file system or user cannot lock a file";

  int searches = 0;
  const UninstallEntrySource entries = [&](const platform::UninstallVisitor& visit) {
    ++searches;
    visit({"Notes", std::nullopt, "true"});
  };
  auto result = uninstall_app("notes", "Notes", entries);
  set_immutable(locked, false);
  EXPECT_EQ(result, Result<Uninstalled>(fail("Operation not permitted (os error 1)")));
  EXPECT_EQ(searches, 0) << "no uninstaller is looked for or started";
  EXPECT_TRUE(fs::exists(locked));
}

}  // namespace
}  // namespace corvane::commands
