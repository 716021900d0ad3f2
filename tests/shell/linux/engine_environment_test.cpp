// The engine is told at start that the page paints on the CPU: the render
// node handed to the web process is the one WebKit would pick, and the
// variables never replace a value the user set; the names set are the ones
// the programs the launcher starts are not given.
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

// The names returned are the ones kept from the programs the launcher starts:
// a value the user set is neither replaced nor kept from them.
TEST(EngineEnvironment, SetsOnlyWhatTheUserLeftUnsetAndNamesWhatItSet) {
  ::setenv("CORVANE_TEST_USER_SET", "mine", 1);
  ::setenv("CORVANE_TEST_USER_EMPTY", "", 1);
  ::unsetenv("CORVANE_TEST_ENGINE");
  const std::vector<std::string> added = set_where_unset({{"CORVANE_TEST_USER_SET", "engine"},
                                                          {"CORVANE_TEST_USER_EMPTY", "engine"},
                                                          {"CORVANE_TEST_ENGINE", "1"}});
  EXPECT_EQ(added, std::vector<std::string>{"CORVANE_TEST_ENGINE"});
  EXPECT_STREQ(std::getenv("CORVANE_TEST_USER_SET"), "mine");
  EXPECT_STREQ(std::getenv("CORVANE_TEST_USER_EMPTY"), "");
  EXPECT_STREQ(std::getenv("CORVANE_TEST_ENGINE"), "1");
  for (const char* name : {"CORVANE_TEST_USER_SET", "CORVANE_TEST_USER_EMPTY", "CORVANE_TEST_ENGINE"})
    ::unsetenv(name);
}

}  // namespace
}  // namespace corvane::shell
