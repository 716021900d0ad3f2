#include "commands/cancel_download.h"

#include "commands/app_folder_claims.h"
#include "commands/partial_download.h"
#include "commands/path_component.h"
#include "platform/folders.h"

namespace corvane::commands {

Result<bool> cancel_download(DownloadControls& controls, const std::string& slug, bool keep) {
  TRY(check_path_component("slug", slug));
  const bool running = controls.stop(slug, keep ? StopKind::Pause : StopKind::Cancel);
  if (keep) return running;
  // What earlier downloads kept goes too. The uninstall's claim keeps this
  // apart from a download of the app that is starting; one that runs drops
  // its own bytes as it stops.
  if (auto claim = AppFolderClaim::for_uninstall(slug)) {
    const auto data_folder = TRY(platform::app_data_folder());
    remove_partials(data_folder / "apps" / slug);
  }
  return running;
}

}  // namespace corvane::commands
