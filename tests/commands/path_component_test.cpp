// Names Windows would not keep as given. The rule is plain text, so it is
// checked here; the Windows suite checks that downloads refuse such names.
#include "commands/path_component.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

TEST(WindowsUnsafeName, ReservedDevicesAndTrailingDotsOrSpaces) {
  const std::pair<const char*, bool> cases[] = {
      {"con", true},         {"CON", true},           {"Nul.txt", true},   {"aux.tar.gz", true},
      {"prn", true},         {"com1", true},          {"LPT9.exe", true},  {"con .txt", true},
      {"notes.", true},      {"notes ", true},        {"com0", true},      {"LPT0.txt", true},
      {"com\u00b9", true},   {"lpt\u00b3.exe", true}, {"COM\u00b2", true}, {"conin$", true},
      {"CONOUT$.log", true}, {"com10", false},        {"lpt", false},      {"console", false},
      {"notes.exe", false},  {"com\u2074", false},    {"icon", false},     {"con-notes", false},
      {".hidden", false},    {"conin", false},
  };
  for (const auto& [name, unsafe] : cases) EXPECT_EQ(is_windows_unsafe_name(name), unsafe) << name;
}

}  // namespace
}  // namespace corvane::commands
