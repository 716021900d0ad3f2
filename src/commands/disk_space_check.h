#pragma once
// check_disk_space: what an install will need on disk and whether the disk
// has it, asked by the page before it installs, so that it can name both
// figures (and a kept partial that takes the room) before any byte is fetched.
// The download checks again itself once it knows the size (disk_space.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/download.h"
#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

struct DiskSpaceCheck {
  std::optional<std::uint64_t> size;  // the file's length from the server, when it says
  std::uint64_t needed = 0;           // still to write: size minus what a partial of this file keeps
  std::optional<std::uint64_t> free;  // free bytes where the app folder is, when the system says
  std::uint64_t kept = 0;             // bytes on disk of all the app's partial downloads
  bool enough = true;                 // false only when needed and free are known and free is short
};

// Asks the server for the file's length with a HEAD request (the token only
// where net::may_carry_token allows it for `token_origin`); a network failure
// is the call's error, an answer without a usable length leaves the size
// unknown. Changes nothing on disk.
Result<DiskSpaceCheck> check_disk_space(const DownloadArgs& args,
                                        std::string_view token_origin = build::kServiceBaseUrl);

// {"size", "needed", "free", "kept", "enough"}, unknown figures as null.
Json disk_space_reply(const DiskSpaceCheck& check);

}  // namespace corvane::commands
