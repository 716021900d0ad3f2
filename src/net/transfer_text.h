#pragma once
// The texts a transfer ends with when it reaches one of its limits (net::Limits
// in http_client.h), is refused a redirect, gets a body of the wrong length,
// or is stopped. Both clients word these failures alike.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::net {

// "The server sent no data for 60 seconds" and the like.
std::string stalled_text(std::chrono::milliseconds stall);
std::string connect_timeout_text(std::chrono::milliseconds connect);
std::string too_large_text(std::uint64_t max_body_bytes);
inline constexpr std::string_view kHttpsToHttp = "Redirect from https to http refused";
inline constexpr std::string_view kLongerThanAnnounced = "The server sent more data than it announced";
inline constexpr std::string_view kShorterThanAnnounced = "The server sent less data than it announced";
inline constexpr std::string_view kInvalidLength = "The server sent an invalid Content-Length";
// The process is on its way out (core/workers.h) and stops its transfers.
inline constexpr std::string_view kClosing = "The launcher is closing";
// The request's stop check said so.
inline constexpr std::string_view kStopped = "The transfer was stopped";

}  // namespace corvane::net
