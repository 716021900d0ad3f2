#pragma once
// The percentage of a download the page shows: in the progress events, in
// download_state and in the Resume offer of partial_download alike.
#include <cstdint>

namespace corvane::commands {

// `downloaded` as a share of `total` in whole percent, rounded down (a bar at
// 100 means every byte is there) and never above 100; 0 while the size is
// unknown (`total` 0).
std::uint32_t progress_percent(std::uint64_t downloaded, std::uint64_t total);

}  // namespace corvane::commands
