#include "update/download.h"

#include <algorithm>

#include "core/build_config.h"
#include "net/http_client.h"
#include "net/policy.h"
#include "platform/memory_advice.h"

namespace corvane::update {

Result<DownloadedUpdate> download_update(const std::string& url, const std::string& user_agent,
                                         const Progress& progress) {
  std::vector<std::uint8_t> buffer;
  crypto::Blake2b512 hash;
  net::Request request{url, {{"Accept", "application/octet-stream"}, {"User-Agent", user_agent}}};
  // The whole file is held in memory, so its size is bounded.
  request.limits.max_body_bytes = build::kUpdateMaxBytes;
  request.refuse_https_to_http = true;
  TRY(net::get(
      request,
      [&](const net::ResponseHead& head) -> Result<void> {
        if (!net::is_success(head.status)) return fail(net::update_download_failed_text(head.status));
        // The announced length only sizes the buffer up front; it is capped so
        // that a false header cannot demand memory before any byte arrives.
        if (head.content_length) {
          buffer.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*head.content_length, 512u << 20)));
          platform::advise_large_buffer(buffer.data(), buffer.capacity());
        }
        if (progress.started) progress.started(head.content_length);
        return {};
      },
      [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        hash.update(chunk);
        if (progress.chunk) progress.chunk(chunk.size());
        return {};
      }));
  if (progress.finished) progress.finished();
  return DownloadedUpdate{std::move(buffer), hash.finish()};
}

}  // namespace corvane::update
