#pragma once
// The page <-> host wire format. A call is the JSON text {"cmd", "args"}; its
// one reply is {"ok": value} or {"err": "text"}; an event is delivered by
// evaluating window.__CORVANE__.__emit(name, payload) in the page.
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace corvane::bridge {

struct Call {
  std::string cmd;
  Json args;  // always an object; a missing or null "args" becomes {}
};

// Fails with a plain text when the message is not such an object.
Result<Call> decode_call(std::string_view text);

std::string encode_reply(const Result<Json>& reply);

std::string emit_script(std::string_view event, const Json& payload);

}  // namespace corvane::bridge
