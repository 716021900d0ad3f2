// The shared part of the path rule: the comparison. Only final_path, which
// resolves links, is the platform's.
#include "platform/final_path.h"

#include <algorithm>
#include <system_error>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// Whether `inner` lies below `outer`, compared component by component (so
// "/a/bc" is not inside "/a/b") and never equal to it.
bool strictly_inside(fs::path outer, const fs::path& inner) {
  if (!outer.has_filename()) outer = outer.parent_path();  // "/a/b/" is the folder "/a/b"
  const auto [outer_end, inner_at] = std::ranges::mismatch(outer, inner);
  if (outer_end != outer.end()) return false;
  // "/a/b/" (an empty last component) is the folder itself, not inside it.
  return std::any_of(inner_at, inner.end(), [](const fs::path& part) { return !part.empty(); });
}

}  // namespace

Result<fs::path> entry_inside(const fs::path& folder, std::string_view path, EntryKind kind,
                              std::string_view refusal, std::string_view not_a_file) {
  const fs::path given(path);
  if (path.empty() || !given.is_absolute() || path.find('\0') != std::string_view::npos)
    return fail(std::string(refusal));
  const auto real_folder = final_path(folder);
  if (!real_folder) return fail(std::string(refusal));  // nothing lies inside a folder that is not there
  const auto real = final_path(given);
  if (!real) {
    // A missing file the folder would hold gets the system's own text; for
    // anything elsewhere, whether it exists is none of the caller's business.
    if (strictly_inside(folder.lexically_normal(), given.lexically_normal()) ||
        strictly_inside(*real_folder, given.lexically_normal()))
      return fail(real.error());
    return fail(std::string(refusal));
  }
  if (!strictly_inside(*real_folder, *real)) return fail(std::string(refusal));
  if (kind == EntryKind::File) {
    std::error_code ec;
    if (!fs::is_regular_file(*real, ec)) return fail(std::string(not_a_file.empty() ? refusal : not_a_file));
  }
  return *real;
}

}  // namespace corvane::platform
