#pragma once
// Keeps commands that work on the same app folder apart within this launcher:
// two downloads of one target file never write it together, and an app is
// not uninstalled while one of its downloads is writing (nor downloaded while
// it is being uninstalled). A conflicting call is refused with a clear text
// rather than made to wait, so every call still ends promptly with one reply.
#include <string>

#include "core/result.h"

namespace corvane::commands {

class AppFolderClaim {
 public:
  AppFolderClaim(AppFolderClaim&& other) noexcept;
  AppFolderClaim& operator=(AppFolderClaim&&) = delete;
  AppFolderClaim(const AppFolderClaim&) = delete;
  ~AppFolderClaim();

  // Held while a download writes <slug>/<file_name>.
  static Result<AppFolderClaim> for_download(const std::string& slug, const std::string& file_name);
  // Held while an uninstall ends programs and removes <slug>.
  static Result<AppFolderClaim> for_uninstall(const std::string& slug);

  // Whether a download of <slug>/<file_name> holds its claim right now (its
  // partial file is then not another's to remove).
  static bool downloading(const std::string& slug, const std::string& file_name);

 private:
  AppFolderClaim(std::string slug, std::string file_name, bool uninstall);
  std::string slug_;
  std::string file_name_;
  bool uninstall_ = false;
  bool active_ = true;
};

}  // namespace corvane::commands
