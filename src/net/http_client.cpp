// The part of the HTTP client both platforms share; fetch() itself is the
// platform's (net/linux/http_client.cpp, net/windows/http_client.cpp).
#include "net/http_client.h"

#include <utility>

namespace corvane::net {

Result<void> get(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk) {
  auto fetched = fetch(request, on_head, on_chunk);
  if (!fetched) return fail(std::move(fetched.error().text));
  return {};
}

}  // namespace corvane::net
