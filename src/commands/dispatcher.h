#pragma once
// The launcher's own five commands: name matching, argument decoding, and on
// which thread each body runs. Every taken call is answered exactly once.
#include <functional>
#include <memory>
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
bool dispatch(std::string_view name, const Json& args, Reply reply,
              std::shared_ptr<EventSink> events);

}  // namespace corvane
