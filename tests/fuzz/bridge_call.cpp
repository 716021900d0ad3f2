// A call message from the page: the bridge's decoding, the argument readers
// the commands use, and the reply written back.
#include <string>

#include "bridge/protocol.h"
#include "check.h"
#include "commands/args.h"

using corvane::Json;

namespace {

// The key names the commands read.
constexpr std::string_view kKeys[] = {"url", "with", "path", "event", "slug", "token", "id", "handle"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const auto call = corvane::bridge::decode_call(text);
  if (!call) return 0;
  const Json message = Json::parse(text);
  FUZZ_CHECK(message.is_object() && message.at("cmd") == call->cmd);

  for (const auto key : kKeys) {
    const auto required = corvane::commands::string_arg(call->args, call->cmd, key);
    const auto optional = corvane::commands::optional_string_arg(call->args, call->cmd, key);
    const Json* sent = call->args.is_object() && call->args.contains(key) ? &call->args.at(key) : nullptr;
    FUZZ_CHECK(required.has_value() == (sent != nullptr && sent->is_string()));
    if (required) FUZZ_CHECK(optional && *optional == *required);
    if (!required) {
      FUZZ_CHECK(required.error().starts_with("invalid args `" + std::string(key) + "` for command `"));
      FUZZ_CHECK(optional.has_value() == (sent == nullptr || sent->is_null()));
    }
  }

  // Replies and events are JSON the page can read back, whatever the strings
  // held (invalid UTF-8 is replaced, never thrown on).
  const auto reply = Json::parse(corvane::bridge::encode_reply(Json(call->args)), nullptr, false);
  FUZZ_CHECK(reply.is_object() && reply.contains("ok"));
  const auto failure = Json::parse(corvane::bridge::encode_reply(corvane::fail(call->cmd)), nullptr, false);
  FUZZ_CHECK(failure.is_object() && failure.at("err").is_string());
  const std::string script = corvane::bridge::emit_script(call->cmd, call->args);
  // The event script is one line, whatever the strings held.
  FUZZ_CHECK(script.find('\n') == std::string::npos);
  return 0;
}
