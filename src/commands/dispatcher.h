#pragma once
// The launcher's own five commands: name matching, argument decoding, and on
// which thread each body runs. Every taken call is answered exactly once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/event_sink.h"
#include "core/json.h"
#include "core/result.h"

namespace corvane {

// Success carries the JSON reply value; failure the error text, which the
// bridge sends to the page as a JSON string. May be called from any thread.
using Reply = std::function<void(Result<Json>)>;

// Returns false when `name` is none of the five commands; the caller then
// rejects the call with "Command <name> not found".
bool dispatch(std::string_view name, const Json& args, Reply reply, std::shared_ptr<EventSink> events);

// The same, answering a name that is none of the five commands with
// "Command <name> not found" instead of leaving it to the caller.
void dispatch_or_reject(std::string_view name, const Json& args, Reply reply,
                        std::shared_ptr<EventSink> events);

std::string command_not_found(std::string_view name);

}  // namespace corvane
