/*
 * Turns the page's message into a Call, and results and events into text for the page. Bad input
 * comes back as a failed Result.
 */
#include "bridge/protocol.h"

#include "bridge/event_batch.h"

namespace corvane::bridge {

Result<Call> decode_call(std::string_view text) {
  // The false turns off parse exceptions: broken JSON gives a discarded value, caught on the next
  // line.
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return fail("malformed call: not a JSON object");
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail("malformed call: missing command name");
  Call call{cmd->get<std::string>(), Json::object()};
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
    call.args = std::move(*args);
  }
  return call;
}

std::string encode_reply(const Result<Json>& reply) {
  if (reply) return to_json_text(Json{{"ok", *reply}});
  return to_json_text(Json{{"err", reply.error()}});
}

std::string emit_script(std::string_view event, const Json& payload) {
  // A batch of one gives a single event the same script form as a batched delivery.
  EventBatch one;
  one.add(event, payload);
  return one.take_script();
}

}  // namespace corvane::bridge
