#include "platform/handover.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace corvane::platform {
namespace {

using namespace std::string_literals;

TEST(Handover, EncodesDirectoryThenArgumentsThenNul) {
  EXPECT_EQ(encode_handover("C:\\Users\\me", {"corvane.exe", "corvane://auth?token=t"}),
            "C:\\Users\\me|corvane.exe|corvane://auth?token=t\0"s);
  // An unreadable directory is sent as empty text; the "|" stays.
  EXPECT_EQ(encode_handover("", {"/usr/bin/corvane"}), "|/usr/bin/corvane\0"s);
}

TEST(Handover, DecodesWithReplacementAndSplitsAtEveryBar) {
  struct Case {
    std::string bytes;
    std::string cwd;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"/home/me|/usr/bin/corvane|corvane://auth?token=abc\0"s,
       "/home/me",
       {"/usr/bin/corvane", "corvane://auth?token=abc"}},
      {"|/usr/bin/corvane\0"s, "", {"/usr/bin/corvane"}},
      // Invalid UTF-8: a lone continuation byte, a truncated sequence, an
      // over-long encoding and a surrogate each become U+FFFD.
      {"/h\x80me|a\xE2\x82|\xC0\xAF|\xED\xA0\x80\0"s,
       "/h\xEF\xBF\xBDme",
       {"a\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
      // Whatever follows the first NUL is not part of the text.
      {"/d|p\0|ignored"s, "/d", {"p"}},
      // No NUL at all still decodes.
      {"/d|p|q"s, "/d", {"p", "q"}},
      {""s, "", {}},
      {"caf\xC3\xA9|\xF0\x9F\x98\x80\0"s, "caf\xC3\xA9", {"\xF0\x9F\x98\x80"}},
  };
  for (const auto& c : cases) {
    const auto h = decode_handover(c.bytes);
    EXPECT_EQ(h.cwd, c.cwd);
    EXPECT_EQ(h.args, c.args);
  }
}

TEST(Handover, RoundTripsOrdinaryArguments) {
  const std::vector<std::string> args{"/opt/Corvane/corvane", "corvane://auth?token=abc&x=%7C"};
  const auto h = decode_handover(encode_handover("/tmp", args));
  EXPECT_EQ(h.cwd, "/tmp");
  EXPECT_EQ(h.args, args);
}

// A current directory that no longer exists cannot be read: it is sent empty.
TEST(Handover, UnreadableCurrentDirectoryIsSentEmpty) {
  const auto before = std::filesystem::current_path();
  const auto templ = std::filesystem::temp_directory_path() / ("corvane-cwd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(templ);
  std::filesystem::current_path(templ);
  std::error_code removed;
  std::filesystem::remove(templ, removed);
  if (removed) {
    // Windows keeps a process's current directory in use, so it cannot vanish.
    std::filesystem::current_path(before);
    std::filesystem::remove(templ);
    GTEST_SKIP() << "the current directory cannot be removed here";
  }
  const std::string cwd = current_dir_for_handover();
  std::filesystem::current_path(before);
  EXPECT_EQ(cwd, "");
  EXPECT_EQ(current_dir_for_handover(), before.string());
}

// "|" separates the fields: a folder holding it is sent empty, so the
// arguments after it (the URL) arrive as they were.
TEST(Handover, CurrentDirectoryWithTheSeparatorIsSentEmpty) {
  const auto before = std::filesystem::current_path();
  const auto folder = std::filesystem::temp_directory_path() / ("corvane|cwd-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) GTEST_SKIP() << "this file system has no folder names with \"|\"";
  std::filesystem::current_path(folder);
  const std::string cwd = current_dir_for_handover();
  std::filesystem::current_path(before);
  std::filesystem::remove(folder);
  EXPECT_EQ(cwd, "");
  const std::vector<std::string> args{"corvane", "corvane://auth?token=abc"};
  EXPECT_EQ(decode_handover(encode_handover(cwd, args)).args, args);
}

}  // namespace
}  // namespace corvane::platform
