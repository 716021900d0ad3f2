#include "commands/shared_auth_content.h"

#include "core/json.h"

namespace corvane::commands {

std::string shared_auth_content(std::uint64_t saved_at, const std::string& token) {
  // Keys in the order installed apps have always read them.
  Json content = Json::object();
  content["savedAt"] = saved_at;
  content["token"] = token;
  return to_json_text(content);
}

}  // namespace corvane::commands
