#include "commands/command_table.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "core/workers.h"

namespace corvane::commands {
namespace {

Result<Json> answer(const Command& command, const Json& args) {
  try {
    return command.body(args, command.name);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unexpected failure");
  }
}

}  // namespace

const Command* find_command(const CommandTable& table, std::string_view name) {
  const auto it = std::ranges::find(table, name, &Command::name);
  return it == table.end() ? nullptr : &*it;
}

void run_command(const Command& command, Json args, Reply reply) {
  if (command.runs_on == RunsOn::caller) {
    reply(answer(command, args));
    if (command.after_reply) command.after_reply(args);
    return;
  }
  // The entry is copied: the thread must not depend on the table's life.
  // The reply is shared so that a call whose thread cannot start still gets it.
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  auto started = workers::start([command, args = std::move(args), shared_reply] {
    (*shared_reply)(answer(command, args));
    if (command.after_reply) command.after_reply(args);
  });
  if (!started) (*shared_reply)(std::unexpected(started.error()));
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace corvane::commands
