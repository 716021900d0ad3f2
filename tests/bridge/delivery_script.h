#pragma once

#include <string>

#include "core/json.h"

namespace corvane::bridge {

// The [name, payload] pairs a delivery script hands to the page, in order:
// one event travels as __emit(name, payload), several as __emitAll with one
// JSON string holding the array of pairs. Whether events are joined depends on
// when the window's thread gets to them, so tests compare the pairs.
inline Json delivered(const std::string& script) {
  const std::string one_head = "window.__CORVANE__ && window.__CORVANE__.__emit(";
  const std::string tail = ");";
  const std::string many_head = "window.__CORVANE__ && window.__CORVANE__.__emitAll(";
  const auto inner = [&](const std::string& head) {
    return script.substr(head.size(), script.size() - head.size() - tail.size());
  };
  if (!script.ends_with(tail)) return Json("not a delivery script: " + script);
  if (script.starts_with(one_head)) return Json::parse("[[" + inner(one_head) + "]]");
  if (script.starts_with(many_head)) return Json::parse(Json::parse(inner(many_head)).get<std::string>());
  return Json("not a delivery script: " + script);
}

}  // namespace corvane::bridge
