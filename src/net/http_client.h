#pragma once
// Streaming HTTP GET. libcurl on Linux, WinHTTP on Windows (net/*_linux.cpp,
// net/*_windows.cpp). Redirects are followed only to http and https addresses,
// a bounded number of times, and an Authorization header never reaches another
// scheme, host or port.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvane::net {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string url;
  std::vector<Header> headers;
};

struct ResponseHead {
  int status = 0;
  std::optional<std::uint64_t> content_length;
};

// Called once, with the final response's head, before any body chunk.
// An error returned here stops the transfer and becomes get()'s result.
using HeadHandler = std::function<Result<void>(const ResponseHead&)>;
// Called for every body chunk in the sizes the transport delivers them.
using ChunkHandler = std::function<Result<void>(std::span<const std::uint8_t>)>;

// Transport failures come back as the client's own one-line description.
Result<void> get(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk);

// "404 Not Found"; a code without a standard phrase gives "599 <unknown status code>".
std::string status_text(int status);

}  // namespace corvane::net
