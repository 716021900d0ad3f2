#pragma once

#include <string>

#include "bridge/protocol.h"
#include "core/json.h"

namespace corvane::bridge {

// The [name, payload] pairs a delivery script hands to the page's listeners,
// in order, expanded from its runs as ui/src/bridge/shim.js expands them:
// [name, [payload, ...]] as they are; [name, count, keys, values] into
// `count` objects, an array value giving each event its own element and any
// other value shared by all. Whether events are joined depends on when the
// window's thread gets to them, so tests compare the pairs.
inline Json delivered(const std::string& script) {
  if (!script.starts_with(kDeliveryHead) || !script.ends_with(kDeliveryTail))
    return Json("not a delivery script: " + script);
  const Json runs = Json::parse(
      script.substr(kDeliveryHead.size(), script.size() - kDeliveryHead.size() - kDeliveryTail.size()),
      nullptr, false);
  if (!runs.is_array()) return Json("not a delivery script: " + script);
  Json pairs = Json::array();
  for (const Json& run : runs) {
    if (run.size() == 2) {
      for (const Json& payload : run[1]) pairs.push_back(Json::array({run[0], payload}));
      continue;
    }
    const Json& keys = run[2];
    const Json& values = run[3];
    for (std::size_t i = 0; i < run[1].get<std::size_t>(); ++i) {
      Json payload = Json::object();
      for (std::size_t k = 0; k < keys.size(); ++k)
        payload[keys[k].get<std::string>()] = values[k].is_array() ? values[k].at(i) : values[k];
      pairs.push_back(Json::array({run[0], std::move(payload)}));
    }
  }
  return pairs;
}

}  // namespace corvane::bridge
