// Programs the launcher starts get descriptors 0-2 and nothing else: each
// starter runs a real shell that lists its own /proc/<pid>/fd while this
// process holds descriptors without close-on-exec, as libraries leave them.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/installer_start.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using corvane::testing::read_text;
using corvane::testing::TempFolder;

// The listing goes to a file by `exec >`, so the shell keeps no saved copy
// of its output, and appears under its final name only once complete.
std::string listing_script(const std::filesystem::path& out) {
  const std::string partial = out.string() + ".partial";
  return "exec >'" + partial + "'; for f in /proc/$$/fd/*; do echo \"${f##*/}\"; done; mv '" + partial +
         "' '" + out.string() + "'";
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
      {"shell command", [](const auto& out) { return start_shell_command(listing_script(out)); }},
      {"installer", [](const auto& out) {
         return start_installer({"/bin/sh", {"-c", listing_script(out)}, ""});
       }},
  };
  for (const auto& c : cases) {
    const auto out = folder / c.starter;
    ASSERT_TRUE(c.start(out)) << c.starter;
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_text(out), "0\n1\n2\n") << c.starter;
  }
  ::close(file);
  ::close(socket);
}

}  // namespace
}  // namespace corvane::platform
