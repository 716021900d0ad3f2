/*
 * Sorts the reply of a download call into one of four ends and keeps the latest state for each
 * slug, so that a page can ask for it later. Every write replaces the slug's whole entry under the
 * mutex, so nothing from an earlier phase or download lingers in it. The payload of download-ended
 * and the stored entry both take their end from end_of, so the two agree on how a call ended.
 */
#include "commands/download_ledger.h"

#include "commands/download.h"

namespace corvane::commands {

DownloadEnd end_of(const Result<std::string>& reply) {
  if (reply) return DownloadEnd::Done;
  // The two stop replies are this host's own constants; no other failure
  // carries either text.
  if (reply.error() == kDownloadPaused) return DownloadEnd::Paused;
  // The whole text must be equal: an error that merely contains "Download cancelled" counts as
  // Failed.
  if (reply.error() == kDownloadCancelled) return DownloadEnd::Cancelled;
  return DownloadEnd::Failed;
}

Json download_ended_json(std::string_view slug, const Result<std::string>& reply) {
  switch (end_of(reply)) {
    case DownloadEnd::Done:
      return Json{{"slug", slug}, {"outcome", kOutcomeDone}, {"path", *reply}};
    case DownloadEnd::Failed:
      return Json{{"slug", slug}, {"outcome", kOutcomeFailed}, {"error", reply.error()}};
    case DownloadEnd::Paused:
      return Json{{"slug", slug}, {"outcome", kOutcomePaused}};
    case DownloadEnd::Cancelled:
      break;
  }
  return Json{{"slug", slug}, {"outcome", kOutcomeCancelled}};
}

void DownloadLedger::queued(std::string_view slug, std::size_t position) {
  std::lock_guard lock(mutex_);
  by_slug_.insert_or_assign(std::string(slug), Entry{.phase = Phase::Queued, .position = position});
}

void DownloadLedger::started(std::string_view slug) {
  std::lock_guard lock(mutex_);
  by_slug_.insert_or_assign(std::string(slug), Entry{.phase = Phase::Running});
}

void DownloadLedger::progressed(const DownloadProgress& progress) {
  std::lock_guard lock(mutex_);
  // The position falls back to 0 here, which state() does not show, as it reads that field only in
  // the Queued phase.
  by_slug_.insert_or_assign(std::string(progress.slug), Entry{.phase = Phase::Running,
                                                              .pct = progress.pct,
                                                              .downloaded = progress.downloaded,
                                                              .total = progress.total});
}

void DownloadLedger::finished(std::string_view slug, const Result<std::string>& reply) {
  std::lock_guard lock(mutex_);
  // A paused or cancelled call stores its stop text too, but state() leaves it out and answers the
  // outcome alone.
  by_slug_.insert_or_assign(
      std::string(slug),
      Entry{.phase = Phase::Ended, .end = end_of(reply), .text = reply ? *reply : reply.error()});
}

Json DownloadLedger::state(std::string_view slug) const {
  std::lock_guard lock(mutex_);
  // The map's std::less<> lets find compare the string_view directly, without building a
  // std::string first.
  const auto it = by_slug_.find(slug);
  if (it == by_slug_.end()) return Json(nullptr);
  const Entry& entry = it->second;
  switch (entry.phase) {
    case Phase::Queued:
      return Json{{"state", "queued"}, {"position", entry.position}};
    case Phase::Running:
      return Json{
          {"state", "running"}, {"pct", entry.pct}, {"downloaded", entry.downloaded}, {"total", entry.total}};
    case Phase::Ended:
      break;
  }
  switch (entry.end) {
    case DownloadEnd::Done:
      return Json{{"state", kOutcomeDone}, {"path", entry.text}};
    case DownloadEnd::Failed:
      return Json{{"state", kOutcomeFailed}, {"error", entry.text}};
    case DownloadEnd::Paused:
      return Json{{"state", kOutcomePaused}};
    case DownloadEnd::Cancelled:
      break;
  }
  return Json{{"state", kOutcomeCancelled}};
}

}  // namespace corvane::commands
