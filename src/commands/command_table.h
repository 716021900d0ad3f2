#pragma once
// One table for every call the page can make: the launcher's own commands and
// the window's operations alike. An entry says what runs and where; the bridge
// finds the entry, decides whether the caller may use it, and runs it. Every
// call that reaches an entry is answered exactly once. Whether an entry is a
// window operation, which the caller must be granted, is told by its name
// alone (app::allow_list::is_window_operation: "app.version" is one, "run_file" is not).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

// Success carries the JSON reply value; failure the error text, which the
// bridge sends to the page as a JSON string. May be called from any thread.
using Reply = std::function<void(Result<Json>)>;

enum class RunsOn {
  caller,  // on the thread that delivers the call, answered before returning
  worker,  // on a counted thread of its own (core/workers.h); only the way out waits for it
};

// A command's body gets the call's arguments and the entry's name, which it
// names in its error texts (see commands/args.h).
using CommandBody = std::function<Result<Json>(const Json& args, std::string_view name)>;

struct Command {
  std::string name;
  RunsOn runs_on;
  CommandBody body;
  // Runs after the reply has been handed over, for the operations that end
  // the program: the page still gets its answer.
  std::function<void(const Json& args)> after_reply = {};
};

using CommandTable = std::vector<Command>;

// Names are compared as whole byte strings, case-sensitively.
const Command* find_command(const CommandTable& table, std::string_view name);

// Runs the body where the entry says and answers exactly once, also when the
// body throws (an out-of-memory or a library exception must not leave the page
// waiting, nor end the process from a worker thread).
void run_command(const Command& command, Json args, Reply reply);

std::string command_not_found(std::string_view name);

// A body's own result as a reply value: null for nothing, else the value.
inline Result<Json> to_reply(const Result<void>& r) {
  if (!r) return fail(r.error());
  return Json(nullptr);
}

template <class T>
Result<Json> to_reply(const Result<T>& r) {
  if (!r) return fail(r.error());
  return Json(*r);
}

}  // namespace corvane::commands
