#pragma once
// Where background commands send their events (download-progress). The bridge
// host implements it; tests record. emit() may be called from any thread and
// never fails: an event that cannot be delivered is dropped.
#include <string_view>

#include "core/json.h"

namespace corvane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace corvane
