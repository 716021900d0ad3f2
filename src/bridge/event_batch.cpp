#include "bridge/event_batch.h"

#include "bridge/protocol.h"

namespace corvane::bridge {

std::optional<std::chrono::milliseconds> EventBatch::add(std::string_view event, const Json& payload) {
  // Serialised here, on the emitting thread, not on the window's.
  auto name = to_json_text(Json(std::string(event)));
  auto body = to_json_text(payload);
  std::lock_guard lock(mutex_);
  queued_.emplace_back(std::move(name), std::move(body));
  if (delivery_pending_) return std::nullopt;
  delivery_pending_ = true;
  const auto due = last_delivery_ + kInterval;
  const auto now = std::chrono::steady_clock::now();
  if (due <= now) return std::chrono::milliseconds::zero();
  return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

std::string EventBatch::take_script() {
  std::vector<std::pair<std::string, std::string>> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(queued_);
    delivery_pending_ = false;
    last_delivery_ = std::chrono::steady_clock::now();
  }
  if (events.empty()) return {};
  const std::string guard = "window.__CORVANE__ && ";
  if (events.size() == 1) {
    return guard + "window.__CORVANE__.__emit(" + events[0].first + ", " + events[0].second + ");";
  }
  std::size_t length = 128;
  for (const auto& [name, body] : events) length += name.size() + body.size() + 4;
  std::string script;
  script.reserve(length);
  script += guard + "[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) script += ',';
    script += '[';
    script += events[i].first;
    script += ',';
    script += events[i].second;
    script += ']';
  }
  script += "].forEach((e) => window.__CORVANE__.__emit(e[0], e[1]));";
  return script;
}

void EventBatch::clear() {
  std::lock_guard lock(mutex_);
  queued_.clear();
}

}  // namespace corvane::bridge
