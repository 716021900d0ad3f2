#pragma once
// The page <-> host wire format. A call is the JSON text {"cmd", "args"}; its
// one reply is {"ok": value} or {"err": "text"}; an event is delivered by
// evaluating window.__CORVANE__.__emit(name, payload) in the page; several
// events go in one script, in their order.
#include <span>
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

// An event written out as JSON texts, ready to be put in a script.
struct EventText {
  std::string name;
  std::string payload;
};
EventText event_text(std::string_view event, const Json& payload);

// The one script that delivers `events` to the page's listeners in order.
std::string emit_script(std::span<const EventText> events);
std::string emit_script(std::string_view event, const Json& payload);

}  // namespace corvane::bridge
