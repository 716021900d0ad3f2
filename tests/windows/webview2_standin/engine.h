#pragma once
// The stand-in's link to a real browser engine: when CORVANE_STANDIN_RELAY
// names a relay ("127.0.0.1:<port>", tests/e2e/lib/webview2-relay.mjs), the
// web view's work (documents, scripts, messages, requests) is done by
// Chromium behind that relay instead of being simulated. The link is one
// loopback TCP connection carrying JSON lines; what arrives is handed to the
// UI thread through the stand-in's message queue, as the runtime delivers
// its events.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace standin::engine {

using Json = nlohmann::json;

// True when a relay is named in the environment.
bool wanted();

// Connects (once; again after the connection was lost). Must run on the UI
// thread. False, with the reason logged, when the relay cannot be reached.
bool connect();

// Sends one operation; `done` (when given) runs on the UI thread with the
// relay's answer.
void send(Json operation, std::function<void(const Json&)> done = {});

// Receives every event the relay sends, on the UI thread.
void on_event(std::function<void(const Json&)> handler);

std::string base64(std::string_view bytes);

}  // namespace standin::engine
