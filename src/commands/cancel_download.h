#pragma once
// The page's side of pausing and cancelling: cancel_download ends the app's
// running downloads (keeping or dropping what they received), and
// partial_download tells the app's card what is kept to resume from, also
// after the launcher was closed and started again.
#include <string>

#include "commands/stop_switch.h"
#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

// Asks the app's running downloads to stop; `keep` false also removes what
// earlier downloads of the app kept. True when a running download was asked
// (it then answers "Download paused" or "Download cancelled").
Result<bool> cancel_download(DownloadControls& controls, const std::string& slug, bool keep);

// null, or {"pct", "downloaded", "total"} of the largest partial download
// kept for the app.
Result<Json> partial_download(const std::string& slug);

}  // namespace corvane::commands
