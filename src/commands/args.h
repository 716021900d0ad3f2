#pragma once
// Decoding one command's arguments from the JSON object the page sends. Keys
// are looked up exactly as spelled; extra keys are ignored; strings are taken
// as they arrive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

// A required string. Fails with "invalid args `<key>` for command `<command>`:
// command <command> missing required key <key>", or with "... `<command>`:
// invalid type: <what was sent>, expected a string".
Result<std::string> string_arg(const Json& args, std::string_view command, std::string_view key);

// A string that may be absent or null (both give nothing); any other type
// fails like string_arg.
Result<std::optional<std::string>> optional_string_arg(const Json& args, std::string_view command,
                                                       std::string_view key);

// A required unsigned integer, such as an id the host handed out; fails like
// string_arg, with "expected u64".
Result<std::uint64_t> u64_arg(const Json& args, std::string_view command, std::string_view key);

// The JSON decoder's description of a value of the wrong type, e.g.
// "invalid type: integer `5`, expected a string".
std::string type_mismatch(const Json& value, std::string_view expected);

}  // namespace corvane::commands
