#pragma once
#include <nlohmann/json.hpp>

namespace corvane {
// Objects keep their keys in insertion order: event payloads, the shared
// sign-in file and the manifest passed back to the page are read by others in
// the order they are written.
using Json = nlohmann::ordered_json;
}
