#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace corvane {
// Objects keep their keys in insertion order: event payloads, the shared
// sign-in file and the manifest passed back to the page are read by others in
// the order they are written.
using Json = nlohmann::ordered_json;

// Compact JSON text that never throws: strings that are not valid UTF-8 are
// written with the replacement of core/utf8.h (each maximal invalid subpart
// becomes U+FFFD).
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace corvane
