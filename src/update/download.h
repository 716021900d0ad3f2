#pragma once
// The update file's download: one GET, the whole body in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "update/updater.h"

namespace corvane::update {

// Fails with "Download request failed with status: <status>" for a status
// outside 200-299, or with the HTTP client's message.
Result<std::vector<std::uint8_t>> download_update(const std::string& url, const std::string& user_agent,
                                                  const Progress& progress);

}  // namespace corvane::update
