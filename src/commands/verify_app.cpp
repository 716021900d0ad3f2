/*
 * Checks an installed file by building its path from validated parts, looking at what stands
 * there, and hashing it only if it is a regular file. A missing or damaged file is a normal
 * result; errors are kept for invalid names or an app data folder that cannot be found.
 */
#include "commands/verify_app.h"

#include <filesystem>
#include <system_error>

#include "commands/file_digest.h"
#include "commands/path_component.h"
#include "core/utf8.h"
#include "platform/folders.h"

namespace corvane::commands {

namespace fs = std::filesystem;

Result<AppFileCheck> verify_app(const std::string& slug, const std::string& file_name,
                                const std::string& sha256) {
  TRY(check_path_component("slug", slug));
  TRY(check_path_component("fileName", file_name));
  const fs::path path = TRY(platform::app_data_folder()) / "apps" / slug / file_name;
  // Damaged is the starting state, so whatever the branches below do not settle, such as a failed
  // status query or digest, stays Damaged.
  AppFileCheck check{AppFileState::Damaged, utf8_lossy(path.string())};
  std::error_code ec;
  // Links are not followed, so even a link to an intact copy is not accepted.
  const auto status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    check.state = AppFileState::Missing;
  } else if (fs::is_regular_file(status)) {
    // A file that cannot be read is no use to start either: Repair replaces it.
    const auto digest = file_sha256(path);
    if (digest && digest_matches(*digest, sha256)) check.state = AppFileState::Intact;
  }
  return check;
}

Json verify_reply(const AppFileCheck& check) {
  const char* state = check.state == AppFileState::Intact    ? "intact"
                      : check.state == AppFileState::Missing ? "missing"
                                                             : "damaged";
  return Json{{"state", state}, {"path", check.path}};
}

}  // namespace corvane::commands
