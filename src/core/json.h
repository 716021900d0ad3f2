#pragma once
#include <nlohmann/json.hpp>

namespace corvane {
using Json = nlohmann::json;
}
