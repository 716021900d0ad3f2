#pragma once
// verify_app: whether an installed app's file on disk is still the file of
// the release it was installed from, for the card's Verify and Repair.
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

enum class AppFileState {
  Intact,   // a regular file with the expected digest
  Damaged,  // another digest, unreadable, or not a regular file (a folder, a link)
  Missing,  // nothing of that name
};

struct AppFileCheck {
  AppFileState state;
  std::string path;  // <app data>/apps/<slug>/<fileName>, in full
};

// Hashes <app data>/apps/<slug>/<fileName>; slug and file name are checked
// as single path components first, as for downloads.
Result<AppFileCheck> verify_app(const std::string& slug, const std::string& file_name,
                                const std::string& sha256);

// {"state": "intact" | "damaged" | "missing", "path": …}
Json verify_reply(const AppFileCheck& check);

}  // namespace corvane::commands
