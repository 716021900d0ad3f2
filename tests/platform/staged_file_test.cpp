// A committed file is on the disk before it takes the target's place, and the
// rename is flushed with its folder. The system calls are recorded in order
// by definitions here that take the place of the C library's in this program
// and then call the library's own.
#include "platform/staged_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

std::mutex recording;
std::string watched;  // the folder whose files are recorded
std::vector<std::string> operations;

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string name_of(int fd) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path));
  return length < 0 ? std::string() : std::string(path, static_cast<size_t>(length));
}

void record(const std::string& what, const std::string& path) {
  std::lock_guard lock(recording);
  if (watched.empty() || !path.starts_with(watched)) return;
  std::string relative = path.substr(watched.size());
  operations.push_back(what + (relative.empty() ? " <folder>" : " " + relative));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  record("write", name_of(fd));
  return real(fd, data, size);
}

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  record("fsync", name_of(fd));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  record("rename to", to);
  return real(from, to);
}

namespace corvane::platform {
namespace {

TEST(StagedFile, ReachesTheDiskBeforeTheRenameAndTheRenameWithItsFolder) {
  testing::TempFolder folder;
  {
    std::lock_guard lock(recording);
    watched = folder.path().string();
  }
  auto file = StagedFile::create(folder / "auth.json");
  ASSERT_TRUE(file);
  const std::string text = R"({"token":"t"})";
  ASSERT_TRUE(file->write_all({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  ASSERT_TRUE(file->commit());

  std::vector<std::string> seen;
  {
    std::lock_guard lock(recording);
    watched.clear();
    seen = operations;
  }
  // The staged file's name is random; only its order matters.
  for (auto& operation : seen) {
    if (operation.starts_with("write /.") && operation.ends_with(".part")) operation = "write <staged>";
    if (operation.starts_with("fsync /.") && operation.ends_with(".part")) operation = "fsync <staged>";
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"write <staged>", "fsync <staged>", "rename to /auth.json",
                                            "fsync <folder>"}));
  EXPECT_EQ(testing::read_text(folder / "auth.json"), text);
}

// The longest name the file system takes (255 bytes) can be staged and committed.
TEST(StagedFile, TheLongestFileNameCanBeStaged) {
  testing::TempFolder folder;
  const std::string name(255, 'a');
  auto file = StagedFile::create(folder / name);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->commit());
  EXPECT_TRUE(std::filesystem::exists(folder / name));
}

}  // namespace
}  // namespace corvane::platform
