#include "commands/own_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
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

namespace corvane {
namespace {

// With no room left for a thread's stack, a worker command is still answered,
// with the error, instead of an exception thrown into the web view's callback.
// The address-space limit would also stop a sanitizer's allocator, so those
// builds leave this out.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_SANITIZED 1
#endif
#endif
TEST(RunCommand, AWorkerThatCannotStartIsAnsweredWithTheError) {
#ifdef CORVANE_SANITIZED
  GTEST_SKIP() << "needs the plain allocator";
#else
  const Command worker{"work", Access::own, RunsOn::worker,
                       [](const Json&) -> Result<Json> { return Json(1); }};
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  rlimit tight = saved;
  tight.rlim_cur =
      static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (1u << 20));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  bool threw = false;
  try {
    run_command(worker, Json::object(), [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  } catch (...) {
    threw = true;
  }
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_FALSE(threw);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const Result<Json> reply = future.get();
  // The C library keeps the stacks of ended threads for reuse; with one at
  // hand the thread starts after all (only when other tests ran first here).
  if (reply) GTEST_SKIP() << "a kept thread stack was reused";
  EXPECT_TRUE(reply.error().starts_with("No thread could be started")) << reply.error();
#endif
}

}  // namespace
}  // namespace corvane
