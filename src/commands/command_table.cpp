#include "commands/command_table.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace corvane {
namespace {

Result<Json> answer(const Command& command, const Json& args) {
  try {
    return command.body(args);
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
  std::thread([command, args = std::move(args), reply = std::move(reply)] {
    reply(answer(command, args));
    if (command.after_reply) command.after_reply(args);
  }).detach();
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace corvane
