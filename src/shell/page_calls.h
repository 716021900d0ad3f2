#pragma once
// Receiving a call from the page, the same on every platform: the platform's
// transport hands over the call's text, the URL of the document that sent it
// (as the web view reports it, never as the message claims), and the way
// back for the one reply. The sender is checked against the own origin, the
// text for its size and for UTF-8; the bridge then decodes it once and runs
// it (bridge::Host::handle_message).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/host.h"
#include "core/result.h"

namespace corvane::shell {

// A call's text may be at most this many bytes; longer ones get an error reply.
inline constexpr std::size_t kMaxCallBytes = std::size_t{16} << 20;

// Fails with the reply's text when `text` is over kMaxCallBytes or not
// well-formed UTF-8 (a transport that receives UTF-16 hands over its
// unpaired surrogates as they are, see windows/page_adapter.cpp).
[[nodiscard]] Result<void> check_call_text(std::string_view text);

// Checks `text` and hands it to `host` for the main window, as its own page
// when `sender_uri` is on the own origin. `reply` is called once, perhaps later
// and from the main thread; a text that fails the check is answered at once.
void receive_call(bridge::Host& host, std::string_view sender_uri, std::string_view text,
                  std::function<void(std::string)> reply);

}  // namespace corvane::shell
