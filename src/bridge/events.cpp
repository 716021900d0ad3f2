/*
 * Keeps a set of listener ids per event name behind one mutex. A name stays in the map only while
 * its set holds an id, so has_listeners() need only look for the name.
 */
#include "bridge/events.h"

namespace corvane::bridge {

std::uint64_t Subscriptions::listen(std::string_view event) {
  std::lock_guard lock(mutex_);
  // Ids go on counting across clear(), so an id from an earlier page never matches a newer
  // listener.
  const auto id = next_id_++;
  by_event_[std::string(event)].insert(id);
  return id;
}

void Subscriptions::unlisten(std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = by_event_.find(event);
  if (it == by_event_.end()) return;
  it->second.erase(id);
  if (it->second.empty()) by_event_.erase(it);
}

bool Subscriptions::has_listeners(std::string_view event) const {
  std::lock_guard lock(mutex_);
  return by_event_.contains(event);
}

void Subscriptions::clear() {
  std::lock_guard lock(mutex_);
  by_event_.clear();
}

}  // namespace corvane::bridge
