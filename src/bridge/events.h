#pragma once
// The page's event subscriptions, by event name. The page keeps its handlers;
// the host only hands out ids and knows which events anyone listens to.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace corvane::bridge {

class Subscriptions {
 public:
  std::uint64_t listen(std::string_view event);
  void unlisten(std::string_view event, std::uint64_t id);
  bool has_listeners(std::string_view event) const;
  // A new page load starts without subscriptions.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::set<std::uint64_t>, std::less<>> by_event_;
};

}  // namespace corvane::bridge
