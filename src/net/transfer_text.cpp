/*
 * Builds the failure texts from the limit that was reached, so each message quotes the value in
 * force.
 */
#include "net/transfer_text.h"

#include <string>

namespace corvane::net {
namespace {

std::string duration_text(std::chrono::milliseconds span) {
  const auto ms = span.count();
  // Seconds are used only when nothing is lost: 60000 gives "60 seconds", 1000 gives "1 second",
  // 1500 stays "1500 milliseconds".
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

std::string stalled_text(std::chrono::milliseconds stall) {
  return "The server sent no data for " + duration_text(stall);
}

std::string connect_timeout_text(std::chrono::milliseconds connect) {
  return "The server could not be reached within " + duration_text(connect);
}

std::string too_large_text(std::uint64_t max_body_bytes) {
  return "The server sent more than the allowed " + std::to_string(max_body_bytes) + " bytes";
}

}  // namespace corvane::net
