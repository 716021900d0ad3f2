#include "bridge/event_batch.h"

#include "bridge/protocol.h"

namespace corvane::bridge {

std::optional<std::chrono::milliseconds> EventBatch::add(std::string_view event, const Json& payload) {
  // Serialised here, on the emitting thread, not on the window's.
  return add(event_text(event, payload));
}

std::optional<std::chrono::milliseconds> EventBatch::add(EventText text) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(text));
  if (delivery_pending_) return std::nullopt;
  delivery_pending_ = true;
  const auto due = last_delivery_ + kInterval;
  const auto now = std::chrono::steady_clock::now();
  if (due <= now) return std::chrono::milliseconds::zero();
  return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

std::string EventBatch::take_script() {
  std::vector<EventText> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(queued_);
    delivery_pending_ = false;
    last_delivery_ = std::chrono::steady_clock::now();
  }
  return emit_script(events);
}

std::string EventBatch::take_queued() {
  std::vector<EventText> events;
  {
    std::lock_guard lock(mutex_);
    if (queued_.empty()) return {};
    events.swap(queued_);
    last_delivery_ = std::chrono::steady_clock::now();
  }
  return emit_script(events);
}

void EventBatch::clear() {
  std::lock_guard lock(mutex_);
  queued_.clear();
}

}  // namespace corvane::bridge
