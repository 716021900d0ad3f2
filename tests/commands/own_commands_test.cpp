#include "commands/own_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace corvane {
namespace {

struct NoEvents final : EventSink {
  void emit(std::string_view, const Json&) override {}
};

// Runs an own command through the table and waits for the one reply
// (background commands answer from another thread). Nothing here reaches a
// command body: these calls all stop at argument decoding.
std::optional<Result<Json>> call(std::string_view name, const char* args) {
  const CommandTable table = own_commands(std::make_shared<NoEvents>());
  const Command* command = find_command(table, name);
  if (command == nullptr) return std::nullopt;
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  run_command(*command, Json::parse(args), [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

TEST(OwnCommands, MatchWholeNamesCaseSensitively) {
  const CommandTable table = own_commands(std::make_shared<NoEvents>());
  for (std::string_view name : {"Run_file", "run_file ", "run", "download", "RUN_FILE", "", "app.version"}) {
    EXPECT_EQ(find_command(table, name), nullptr) << "'" << name << "'";
  }
  for (std::string_view name :
       {"download_and_run", "run_file", "uninstall_app", "save_shared_auth", "clear_shared_auth"}) {
    const Command* command = find_command(table, name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->access, Access::own);
  }
}

TEST(OwnCommands, DecodingErrorsAreTheReplyAndStopTheCall) {
  struct Case {
    std::string_view command;
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {"run_file", "{}",
       "invalid args `path` for command `run_file`: command run_file missing required key path"},
      {"save_shared_auth", R"({"token":7})",
       "invalid args `token` for command `save_shared_auth`: invalid type: integer `7`, expected a string"},
      // Background commands decode in table order and stop at the first bad key.
      {"download_and_run", R"({"slug":"a","url":"u","token":"t","sha256":"s"})",
       "invalid args `fileName` for command `download_and_run`: command download_and_run missing required "
       "key fileName"},
      {"download_and_run", R"({"url":1,"fileName":2})",
       "invalid args `slug` for command `download_and_run`: command download_and_run missing required key "
       "slug"},
      {"uninstall_app", R"({"slug":"x","name":5})",
       "invalid args `name` for command `uninstall_app`: invalid type: integer `5`, expected a string"},
      {"uninstall_app", R"({"name":"Demo"})",
       "invalid args `slug` for command `uninstall_app`: command uninstall_app missing required key slug"},
  };
  for (const auto& c : cases) {
    const auto reply = call(c.command, c.args);
    ASSERT_TRUE(reply.has_value()) << c.command << " gave no reply";
    ASSERT_FALSE(reply->has_value()) << c.command;
    EXPECT_EQ(reply->error(), c.error);
  }
}

}  // namespace
}  // namespace corvane
