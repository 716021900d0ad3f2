#include "shell/page_calls.h"

#include "app/allow_list.h"
#include "app/settings.h"
#include "bridge/protocol.h"
#include "core/utf8.h"
#include "shell/page_origin.h"

namespace corvane::shell {

Result<void> check_call_text(std::string_view text) {
  if (text.size() > kMaxCallBytes) return fail("malformed call: larger than 16 MiB");
  if (!is_utf8(text)) return fail("malformed call: not valid Unicode");
  return {};
}

void receive_call(bridge::Host& host, std::string_view sender_uri, std::string_view text,
                  std::function<void(std::string)> reply) {
  if (auto checked = check_call_text(text); !checked) {
    reply(bridge::encode_reply(std::unexpected(std::move(checked).error())));
    return;
  }
  // A page from anywhere else (the web view followed a link to a web site)
  // reaches the bridge too, which refuses it every command.
  host.handle_message(text, app::allow_list::Caller{app::kMainWindowLabel, is_own_origin(sender_uri)},
                      std::move(reply));
}

}  // namespace corvane::shell
