#pragma once
// Where a path really leads, and whether that lies inside a folder: the rule
// for every path the page hands to the host (run_file, opener.reveal).
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvane::platform {

// The path with every link on the way resolved: symbolic links, and on
// Windows junctions and other reparse points too (GetFinalPathNameByHandleW;
// std::filesystem there does not follow them). Fails with the system's text
// when the path does not exist.
Result<std::filesystem::path> final_path(const std::filesystem::path& path);

enum class EntryKind { File, Any };

// `path`'s final form when it is absolute and leads, after every ".." and
// link is resolved, to an existing entry strictly inside `folder`'s final
// form (a regular file when `kind` is File). Otherwise fails with
// `refusal`, or with the system's text when a path inside the folder does not
// exist, or with `not_a_file` for something other than a regular file.
Result<std::filesystem::path> entry_inside(const std::filesystem::path& folder, std::string_view path,
                                           EntryKind kind, std::string_view refusal,
                                           std::string_view not_a_file = {});

}  // namespace corvane::platform
