#include "commands/shared_auth_content.h"

#include "core/json.h"

namespace corvane {

std::string shared_auth_content(std::uint64_t saved_at, const std::string& token) {
  // nlohmann's object keeps keys sorted, which puts "savedAt" before "token".
  Json content = Json::object();
  content["savedAt"] = saved_at;
  content["token"] = token;
  return content.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace corvane
