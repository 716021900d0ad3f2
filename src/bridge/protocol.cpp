#include "bridge/protocol.h"

namespace corvane::bridge {

Result<Call> decode_call(std::string_view text) {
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

EventText event_text(std::string_view event, const Json& payload) {
  return {to_json_text(Json(std::string(event))), to_json_text(payload)};
}

// Several events travel as one JSON text that the page parses: a string
// literal and JSON.parse cost the page far less than a script literal of as
// many objects, which the engine would parse and compile afresh each time.
std::string emit_script(std::span<const EventText> events) {
  const std::string guard = "window.__CORVANE__ && ";
  if (events.empty()) return {};
  if (events.size() == 1) {
    return guard + "window.__CORVANE__.__emit(" + events[0].name + ", " + events[0].payload + ");";
  }
  std::size_t length = 2;
  for (const auto& e : events) length += e.name.size() + e.payload.size() + 4;
  std::string batch;
  batch.reserve(length);
  batch += '[';
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) batch += ',';
    batch += '[';
    batch += events[i].name;
    batch += ',';
    batch += events[i].payload;
    batch += ']';
  }
  batch += ']';
  return guard + "window.__CORVANE__.__emitAll(" + to_json_text(Json(std::move(batch))) + ");";
}

std::string emit_script(std::string_view event, const Json& payload) {
  const EventText one[] = {event_text(event, payload)};
  return emit_script(one);
}

}  // namespace corvane::bridge
