// The shared sign-in file that installed apps read: the first 8 input bytes
// are the time stamp, the rest the token.
#include <cstring>
#include <string>

#include "check.h"
#include "commands/shared_auth_content.h"
#include "core/json.h"
#include "core/utf8.h"

using corvane::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t saved_at = 0;
  std::memcpy(&saved_at, data, 8);
  const std::string token(reinterpret_cast<const char*>(data) + 8, size - 8);
  const std::string content = corvane::commands::shared_auth_content(saved_at, token);

  // Compact, one line, keys in their fixed order, and strict JSON that reads
  // back to the same values (a valid token unchanged).
  for (unsigned char c : content) FUZZ_CHECK(c >= 0x20);
  FUZZ_CHECK(content.starts_with("{\"savedAt\":" + std::to_string(saved_at) + ",\"token\":\""));
  const Json parsed = Json::parse(content, nullptr, false);
  FUZZ_CHECK(parsed.is_object() && parsed.size() == 2);
  FUZZ_CHECK(parsed.at("savedAt").get<std::uint64_t>() == saved_at);
  const std::string read = parsed.at("token").get<std::string>();
  if (corvane::is_utf8(token)) FUZZ_CHECK(read == token);
  FUZZ_CHECK(corvane::is_utf8(read));
  // Written again from what was read, the file is byte for byte the same.
  FUZZ_CHECK(corvane::commands::shared_auth_content(saved_at, read) == content);
  return 0;
}
