#pragma once
// The page <-> host wire format. A call is the JSON text {"cmd", "args"}; its
// one reply is {"ok": value} or {"err": "text"}. Events reach the page as one
// script, window.__CORVANE__.__deliver(runs), whose argument is written as a
// JSON literal inside the script: a list of runs of same-name events, each
// [name, [payload, ...]] or, for download-progress, the columnar
// [name, count, keys, values] (see ui/src/bridge/types.d.ts and event_batch.h).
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

// The script around a delivery's runs ("[run,run,...]").
inline constexpr std::string_view kDeliveryHead = "window.__CORVANE__&&window.__CORVANE__.__deliver(";
inline constexpr std::string_view kDeliveryTail = ");";

// The one script that delivers one event.
std::string emit_script(std::string_view event, const Json& payload);

}  // namespace corvane::bridge
