// uninstall_app: end the app's programs, remove its folder, then start the
// uninstaller it registered, if a display name finds one.
#include "commands/uninstall.h"

#include <filesystem>
#include <system_error>

#include "commands/app_folder_claims.h"
#include "commands/path_component.h"
#include "commands/unicode_text.h"
#include "commands/uninstall_search.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace corvane::commands {

Json uninstall_reply(Uninstalled outcome) {
  switch (outcome) {
    case Uninstalled::UninstallerStarted:
      return Json(true);
    case Uninstalled::ManualNeeded:
      return Json("manual_needed");
    case Uninstalled::FolderOnly:
      break;
  }
  return Json(false);
}

Result<Uninstalled> uninstall_app(const std::string& slug, const std::optional<std::string>& name) {
  return uninstall_app(slug, name, platform::visit_uninstall_entries);
}

Result<Uninstalled> uninstall_app(const std::string& slug, const std::optional<std::string>& name,
                                  const UninstallEntrySource& entries) {
  // This must come before the path is built, because the folder named by the slug is later removed
  // with everything in it.
  TRY(check_path_component("slug", slug));
  // Held in a local so that the claim object lives until the call returns, past the removal and
  // the uninstaller's start.
  const auto claim = TRY(AppFolderClaim::for_uninstall(slug));
  const std::filesystem::path app_folder = TRY(platform::app_data_folder()) / "apps" / slug;

  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link still counts as present and is
  // removed.
  if (std::filesystem::exists(std::filesystem::symlink_status(app_folder, ec))) {
    // Programs go first because Windows does not delete an executable that is running.
    platform::end_app_processes(app_folder);
    std::filesystem::remove_all(app_folder, ec);
    if (ec) return fail(platform::os_error_text(ec.value()));
  }

  if (!name || is_unicode_blank(*name)) return Uninstalled::FolderOnly;
  const auto found = look_up_uninstaller(*name, entries);
  switch (found.outcome) {
    case UninstallLookup::Outcome::None:
      return Uninstalled::FolderOnly;
    case UninstallLookup::Outcome::Unclear:
      return Uninstalled::ManualNeeded;
    case UninstallLookup::Outcome::Found:
      break;
  }
  // The folder is already gone here, so an error from this start does not mean that nothing was
  // changed. A repeated call skips the removal if the folder is still absent and searches for the
  // uninstaller again.
  TRY(platform::start_shell_command(found.command));
  return Uninstalled::UninstallerStarted;
}

}  // namespace corvane::commands
