#pragma once
// Streaming HTTP GET (and HEAD). libcurl on Linux, WinHTTP on Windows (net/linux/http_client.cpp,
// net/windows/http_client.cpp). Both follow the rules of net/policy.h:
// redirects only to http and https addresses, a bounded number of times, and
// an Authorization header never reaches another scheme, host or port.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/build_config.h"
#include "core/result.h"

namespace corvane::net {

struct Header {
  std::string name;
  std::string value;
};

// Bounds of one transfer. The defaults are the build settings; a caller may
// narrow them (a small document, a test that cannot wait a minute).
struct Limits {
  // The transfer fails when no byte arrives for this long, headers included.
  std::chrono::milliseconds stall{std::chrono::seconds(build::kTransferStallSeconds)};
  std::chrono::milliseconds connect{std::chrono::seconds(build::kConnectTimeoutSeconds)};
  // A body longer than this fails the transfer; 0 leaves the length open.
  std::uint64_t max_body_bytes = 0;
};

enum class Method {
  Get,
  // The head alone: no body is read, and a Content-Length gives the length
  // of the body a GET would get.
  Head,
};

struct Request {
  std::string url;
  std::vector<Header> headers;
  Limits limits{};
  // A redirect from an https address to a plain-http one fails the transfer.
  bool refuse_https_to_http = false;
  // Asked during the transfer, also while nothing arrives (about once a
  // second); true ends it with kStopped (net/transfer_text.h). May be empty.
  std::function<bool()> stop{};
  Method method = Method::Get;
};

struct ResponseHead {
  int status = 0;
  std::optional<std::uint64_t> content_length;
  // What resuming a download needs (the final response's values, as sent).
  std::optional<std::string> etag{};
  std::optional<std::string> last_modified{};
  std::optional<std::string> content_range{};
};

// Called once, with the final response's head, before any body chunk.
// An error returned here stops the transfer and becomes get()'s result.
using HeadHandler = std::function<Result<void>(const ResponseHead&)>;
// Called for every body chunk in the sizes the transport delivers them.
using ChunkHandler = std::function<Result<void>(std::span<const std::uint8_t>)>;

// Whether a failed transfer may succeed when tried again: the network let it
// down (no connection, reset, stalled, cut short), or anything else (a bad
// address or certificate, a refused redirect, a handler's own error).
enum class Failure { Network, Other };

// Transport failures come back as the client's own one-line description; the
// limits above, and a body longer than its Content-Length, with the texts of
// net/transfer_text.h. An exception thrown by a handler ends the transfer as an error.
KindedResult<void, Failure> fetch(const Request& request, const HeadHandler& on_head,
                                  const ChunkHandler& on_chunk);
// fetch() for callers that need only the text.
Result<void> get(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk);

}  // namespace corvane::net
