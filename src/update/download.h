#pragma once
// The update file's download: one GET, the whole body in memory. Each piece is
// hashed for the signature check as it lands, while it is still in the cache,
// so the check after the last byte needs no second pass over the whole body.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "crypto/blake2b.h"
#include "update/updater.h"

namespace corvane::update {

struct DownloadedUpdate {
  std::vector<std::uint8_t> bytes;
  crypto::Blake2b512Digest blake2b512{};  // of `bytes`
};

// Fails with "Download request failed with status: <status>" for a status
// outside 200-299, or with the HTTP client's message.
Result<DownloadedUpdate> download_update(const std::string& url, const std::string& user_agent,
                                         const Progress& progress);

}  // namespace corvane::update
