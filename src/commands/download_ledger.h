#pragma once
// What the host knows of each app's latest download, while it runs and after
// it ends. The page that started a download may be gone before it ends (its
// web content process died and the window reloaded it); the download goes
// on, and the page that replaces it reads here how it stands, so the app's
// card shows the right state again and the finished file is recorded.
// Kept in memory only: a download does not outlive the process either.
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace corvane::commands {

class DownloadLedger {
 public:
  void started(std::string_view slug);
  void progressed(std::string_view slug, int pct);
  void finished(std::string_view slug, const Result<std::string>& outcome);

  // The slug's latest download as the page reads it: null when this process
  // ran none, else {"state": "running", "pct": n}, {"state": "done", "path":
  // full path} or {"state": "failed"}.
  Json state(std::string_view slug) const;

 private:
  struct Entry {
    int running = 0;  // calls for the slug under way; more than one is rare
    int pct = 0;
    bool failed = false;
    std::string path;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> by_slug_;
};

}  // namespace corvane::commands
