#pragma once
// The cancel_download command, the page's way to pause or cancel an app's
// download: it ends the app's running downloads, keeping what they received
// (a pause, which partial_download.h then reports) or dropping it.
#include <string>

#include "commands/stop_switch.h"
#include "core/result.h"

namespace corvane::commands {

// Asks the app's running downloads to stop; `keep` false also removes what
// earlier downloads of the app kept. True when a running download was asked
// (it then answers "Download paused" or "Download cancelled").
Result<bool> cancel_download(DownloadControls& controls, const std::string& slug, bool keep);

}  // namespace corvane::commands
