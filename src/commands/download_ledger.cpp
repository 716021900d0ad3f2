#include "commands/download_ledger.h"

namespace corvane::commands {

void DownloadLedger::started(std::string_view slug) {
  std::lock_guard lock(mutex_);
  Entry& entry = by_slug_[std::string(slug)];
  ++entry.running;
  entry.pct = 0;
}

void DownloadLedger::progressed(std::string_view slug, int pct) {
  std::lock_guard lock(mutex_);
  if (const auto it = by_slug_.find(slug); it != by_slug_.end()) it->second.pct = pct;
}

void DownloadLedger::finished(std::string_view slug, const Result<std::string>& outcome) {
  std::lock_guard lock(mutex_);
  const auto it = by_slug_.find(slug);
  if (it == by_slug_.end()) return;
  Entry& entry = it->second;
  if (entry.running > 0) --entry.running;
  entry.failed = !outcome;
  entry.path = outcome ? *outcome : std::string();
}

Json DownloadLedger::state(std::string_view slug) const {
  std::lock_guard lock(mutex_);
  const auto it = by_slug_.find(slug);
  if (it == by_slug_.end()) return Json(nullptr);
  const Entry& entry = it->second;
  if (entry.running > 0) return Json{{"state", "running"}, {"pct", entry.pct}};
  if (entry.failed) return Json{{"state", "failed"}};
  return Json{{"state", "done"}, {"path", entry.path}};
}

}  // namespace corvane::commands
