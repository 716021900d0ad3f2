// The engine is told at start that the page paints on the CPU: the render
// node handed to the web process is the one WebKit would pick, and the
// variables reach GTK and WebKit only while they start, never the programs
// the launcher starts later, and never over a value the user set.
#include "shell/linux/engine_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

TEST(EngineEnvironment, RenderNodeIsTheLowestNumberedOne) {
  struct Case {
    std::vector<std::string> entries;
    std::string expected;  // file name in the folder, or "" for no node
  };
  const std::vector<Case> cases = {
      {{"card0", "renderD129", "renderD128", "by-path"}, "renderD128"},
      {{"renderD130", "renderD1290"}, "renderD130"},
      {{"card0", "card1", "renderD", "renderDx12", "render128"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const testing::TempFolder dri;
    for (const auto& name : c.entries) std::ofstream(dri / name) << "";
    const std::string node = render_node_for_engine(dri.path());
    if (c.expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(node)) << node;
    } else {
      EXPECT_EQ(node, (dri / c.expected).string());
    }
  }
  // No devices' folder at all, as in many containers and virtual machines.
  const std::string none = render_node_for_engine("/nonexistent-dri-folder");
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_FALSE(none.empty());
}

TEST(EngineEnvironment, SetsOnlyWhatTheUserLeftUnsetAndRemovesItAtTheEnd) {
  ::setenv("CORVANE_TEST_USER_SET", "mine", 1);
  ::unsetenv("CORVANE_TEST_ENGINE");
  {
    const ScopedEnvironment scoped({{"CORVANE_TEST_USER_SET", "engine"}, {"CORVANE_TEST_ENGINE", "1"}});
    EXPECT_STREQ(std::getenv("CORVANE_TEST_USER_SET"), "mine");
    EXPECT_STREQ(std::getenv("CORVANE_TEST_ENGINE"), "1");
  }
  EXPECT_STREQ(std::getenv("CORVANE_TEST_USER_SET"), "mine");
  EXPECT_EQ(std::getenv("CORVANE_TEST_ENGINE"), nullptr);
  ::unsetenv("CORVANE_TEST_USER_SET");
}

}  // namespace
}  // namespace corvane::shell
