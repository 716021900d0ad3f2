/*
 * Records which app folders are in use, in one map shared by the whole process. for_download() and
 * for_uninstall() check for a conflict and enter the work under a single lock, then return a claim
 * whose destructor takes the entry out again. The claim must therefore be kept alive for as long
 * as the work on the folder lasts.
 */
#include "commands/app_folder_claims.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "commands/path_component.h"

namespace corvane::commands {
namespace {

struct AppWork {
  std::set<std::string> downloads;  // file names being written
  bool uninstalling = false;
};

std::mutex claims_mutex;
// An app has an entry only while some work on it is claimed.
std::map<std::string, AppWork> claims;  // by slug; guarded by claims_mutex

}  // namespace

// Claims are kept under name_key(), so that two spellings of one file on a
// file system without letter case are one claim.
AppFolderClaim::AppFolderClaim(std::string slug, std::string file_name, bool uninstall)
    : slug_(name_key(slug)), file_name_(name_key(file_name)), uninstall_(uninstall) {}

// Passes on the duty to release: the source turns inactive, so one claim is released once however
// often it is moved.
AppFolderClaim::AppFolderClaim(AppFolderClaim&& other) noexcept
    : slug_(std::move(other.slug_)),
      file_name_(std::move(other.file_name_)),
      uninstall_(other.uninstall_),
      active_(std::exchange(other.active_, false)) {}

AppFolderClaim::~AppFolderClaim() {
  // Must come before the lock: the moved-from temporary in for_download() and for_uninstall() is
  // destroyed while they still hold claims_mutex, and locking it again would deadlock.
  if (!active_) return;
  std::lock_guard lock(claims_mutex);
  auto it = claims.find(slug_);
  if (it == claims.end()) return;
  if (uninstall_) {
    it->second.uninstalling = false;
  } else {
    it->second.downloads.erase(file_name_);
  }
  if (!it->second.uninstalling && it->second.downloads.empty()) claims.erase(it);
}

Result<AppFolderClaim> AppFolderClaim::for_download(const std::string& slug, const std::string& file_name) {
  std::lock_guard lock(claims_mutex);
  // Adds an entry if there is none. A refusal can only come from an entry already in use, so it
  // leaves no empty one behind.
  AppWork& work = claims[name_key(slug)];
  if (work.uninstalling)
    return fail("The app " + slug + " is being uninstalled; download it again afterwards");
  // Only the same file conflicts: a.zip and b.zip of one app may download side by side.
  if (work.downloads.contains(name_key(file_name))) {
    return fail("The file " + file_name + " of " + slug + " is already being downloaded");
  }
  work.downloads.insert(name_key(file_name));
  return AppFolderClaim(slug, file_name, false);
}

Result<AppFolderClaim> AppFolderClaim::for_uninstall(const std::string& slug) {
  std::lock_guard lock(claims_mutex);
  AppWork& work = claims[name_key(slug)];
  if (work.uninstalling) return fail("The app " + slug + " is already being uninstalled");
  if (!work.downloads.empty()) {
    return fail("The app " + slug + " is still being downloaded; uninstall it when the download has ended");
  }
  work.uninstalling = true;
  return AppFolderClaim(slug, {}, true);
}

// The answer holds for the moment of the call; a download may start or end right after the lock is
// released.
bool AppFolderClaim::downloading(const std::string& slug, const std::string& file_name) {
  std::lock_guard lock(claims_mutex);
  const auto it = claims.find(name_key(slug));
  return it != claims.end() && it->second.downloads.contains(name_key(file_name));
}

}  // namespace corvane::commands
