/*
 * Formats OS errors: the error_code overload feeds the other, so code 2 ends in "(os error 2)".
 */
#include "platform/os_error.h"

namespace corvane::platform {

std::string os_error_text(std::string_view message, int code) {
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& error) {
  return os_error_text(error.message(), error.value());
}

}  // namespace corvane::platform
