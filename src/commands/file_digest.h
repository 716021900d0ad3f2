#pragma once
// The digest of a file already on disk, and the one comparison of digests
// that the download and the check of an installed app share.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvane::commands {

// The SHA-256 of the whole file at `path`, in lower-case hex. Fails when the
// file cannot be opened or read to its end.
Result<std::string> file_sha256(const std::filesystem::path& path);

// Same length and characters, letters compared without regard to ASCII case.
bool digest_matches(const std::string& computed_hex, const std::string& expected);

}  // namespace corvane::commands
