/*
 * Reads typed arguments out of a call's JSON and words the errors for those that do not fit. Each
 * reader looks its key up with find_key(), then tells a missing key from a value of the wrong
 * type, and names the command and the key in either error. No value is converted from one type to
 * another.
 */
#include "commands/args.h"

namespace corvane::commands {
namespace {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

std::string missing_key(std::string_view command, std::string_view key) {
  return invalid_args(command, key,
                      "command " + std::string(command) + " missing required key " + std::string(key));
}

// Gives null both for a missing key and for args that are not an object, so callers report either
// as a missing key. The pointer leads into args and is valid only while args is unchanged.
const Json* find_key(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

// Scalars are shown with their value, lists and objects only by kind, which keeps the text short.
// The number 5 where a string was due reads as integer 5, expected a string, with the 5 in
// backquotes.
std::string type_mismatch(const Json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case Json::value_t::null:
      what = "null";
      break;
    case Json::value_t::boolean:
      what = "boolean `" + value.dump() + "`";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      what = "integer `" + value.dump() + "`";
      break;
    case Json::value_t::number_float:
      what = "floating point `" + value.dump() + "`";
      break;
    case Json::value_t::string:
      what = "string " + value.dump();
      break;
    case Json::value_t::array:
      what = "sequence";
      break;
    case Json::value_t::object:
      what = "map";
      break;
    default:
      what = "value";
      break;
  }
  return "invalid type: " + what + ", expected " + std::string(expected);
}

Result<std::string> string_arg(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = find_key(args, key);
  if (value == nullptr) {
    return fail(missing_key(command, key));
  }
  // A null value counts as present here, so it is reported as a wrong type, not as a missing key.
  if (!value->is_string()) return fail(invalid_args(command, key, type_mismatch(*value, "a string")));
  return value->get<std::string>();
}

Result<std::uint64_t> u64_arg(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = find_key(args, key);
  if (value == nullptr) {
    return fail(missing_key(command, key));
  }
  // The JSON parser stores 7 as unsigned, -7 as signed and 7.0 as floating point, so only the
  // first passes. A Json built in C++ from a signed int is refused too, even when it is positive.
  if (!value->is_number_unsigned()) return fail(invalid_args(command, key, type_mismatch(*value, "u64")));
  return value->get<std::uint64_t>();
}

Result<std::optional<std::string>> optional_string_arg(const Json& args, std::string_view command,
                                                       std::string_view key) {
  const Json* value = find_key(args, key);
  // A missing key and an explicit null both mean not given, which is a success with an empty
  // optional; an empty string counts as given.
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return fail(invalid_args(command, key, type_mismatch(*value, "a string")));
  return std::optional<std::string>(value->get<std::string>());
}

}  // namespace corvane::commands
