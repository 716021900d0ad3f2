#include "commands/own_commands.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "commands/args.h"
#include "commands/bridge_names.h"
#include "commands/cancel_download.h"
#include "commands/disk_space_check.h"
#include "commands/download.h"
#include "commands/download_ledger.h"
#include "commands/download_queue.h"
#include "commands/partial_download.h"
#include "commands/path_component.h"
#include "commands/progress_percent.h"
#include "commands/resume.h"
#include "commands/shared_auth.h"
#include "commands/speed_limit.h"
#include "commands/uninstall.h"
#include "commands/verify_app.h"
#include "net/transfer_text.h"
#include "platform/folders.h"

namespace corvane::commands {
namespace {

// What the download commands share: one queue, one ledger, one speed limit.
struct Downloads {
  std::shared_ptr<EventSink> events;
  DownloadLedger ledger;
  DownloadControls controls;
  DownloadQueue queue;
  SpeedLimit limit;
};

// Passes a download's events on and notes them in the ledger.
class LedgerEvents final : public EventSink {
 public:
  LedgerEvents(EventSink& events, DownloadLedger& ledger) : events_(events), ledger_(ledger) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event == kDownloadQueuedEvent)
      ledger_.queued(payload.at("slug").get<std::string>(), payload.at("position").get<std::size_t>());
    events_.emit(event, payload);
  }
  // Called for every chunk; the ledger is told only when the percentage
  // changes (about a hundred times per download), so its byte counts may
  // lag by less than a percent. The page follows the events anyway.
  void emit_progress(const DownloadProgress& progress) override {
    if (progress.pct != last_pct_) {
      last_pct_ = progress.pct;
      ledger_.progressed(progress);
    }
    events_.emit_progress(progress);
  }

 private:
  EventSink& events_;
  DownloadLedger& ledger_;
  std::optional<std::uint32_t> last_pct_;  // the last one noted in the ledger
};

// What a queued download keeps for the file, as the first progress event
// after its wait says it (so the card leaves "Queued" at once): the app's
// kept partial when it is of this file and digest, else nothing.
DownloadProgress kept_progress(const DownloadArgs& a) {
  DownloadProgress kept{.slug = a.slug};
  const auto data_folder = platform::app_data_folder();
  if (!data_folder) return kept;
  const auto partial = find_partial_state(*data_folder / "apps" / a.slug);
  if (!partial || partial->file_name != a.file_name || partial->total == 0 ||
      partial->sha256 != resume::digest_key(a.sha256))
    return kept;
  kept.downloaded = partial->downloaded;
  kept.total = partial->total;
  kept.pct = progress_percent(partial->downloaded, partial->total);
  return kept;
}

// How a call that held the app's place ends: its entry in the ledger, then
// download-ended, just before the reply (the bridge delivers events emitted
// before a reply ahead of it).
void end_call(Downloads& d, std::string_view slug, const Result<std::string>& reply) {
  d.ledger.finished(slug, reply);
  d.events->emit(kDownloadEndedEvent, download_ended_json(slug, reply));
}

// The call after joining the queue: waits for its turn, then downloads.
Result<std::string> take_turn(const DownloadArgs& a, Downloads& d, LedgerEvents& reporting,
                              DownloadQueue::Place& place, StopSwitch& stop) {
  if (!place.queued()) d.ledger.started(a.slug);
  switch (place.wait_turn(stop)) {
    case DownloadQueue::Place::Wait::Turn:
      break;
    case DownloadQueue::Place::Wait::Stopped:
      return fail(std::string(stop.requested() == StopKind::Cancel ? kDownloadCancelled : kDownloadPaused));
    case DownloadQueue::Place::Wait::Closing:
      return fail(std::string(net::kClosing));
  }
  if (place.queued()) reporting.emit_progress(kept_progress(a));
  DownloadOptions options{RetryPolicy::standard(), &stop};
  options.limit = &d.limit;
  return download_and_run(reporting, a, options);
}

// The call from joining the queue to its end. A call that holds the app's
// place ends before it lets go of the place, so the next call for the app
// cannot come between.
Result<std::string> queued_download(const DownloadArgs& a, Downloads& d, LedgerEvents& reporting) {
  TRY(check_path_component("slug", a.slug));
  TRY(check_path_component("fileName", a.file_name));
  // pause_download and cancel_download reach the call through this while it waits and while it runs.
  auto registration = d.controls.start(a.slug);
  auto place = TRY(d.queue.join(a.slug, reporting));
  Result<std::string> reply;
  try {
    reply = take_turn(a, d, reporting, place, registration.stop());
  } catch (const std::exception& e) {
    reply = fail(std::string(e.what()));
  } catch (...) {
    reply = fail("unexpected failure");
  }
  end_call(d, a.slug, reply);
  return reply;
}

// download_and_run's and check_disk_space's arguments, decoded in the order
// of their table entries; the first bad one is the reply.
Result<DownloadArgs> download_args(const Json& args, std::string_view cmd) {
  DownloadArgs a;
  a.slug = TRY(string_arg(args, cmd, "slug"));
  a.url = TRY(string_arg(args, cmd, "url"));
  a.token = TRY(string_arg(args, cmd, "token"));
  a.sha256 = TRY(string_arg(args, cmd, "sha256"));
  a.file_name = TRY(string_arg(args, cmd, "fileName"));
  return a;
}

// Decoding happens where the body runs. Every call that took a place in the
// queue ends with download-ended. A call refused before that (a bad name, or
// the app already has a call waiting or running) gets only its reply: the
// event names the app, and a page would read it as the end of the other call.
Result<Json> run_download(const Json& args, std::string_view cmd, Downloads& d) {
  const DownloadArgs a = TRY(download_args(args, cmd));
  LedgerEvents reporting(*d.events, d.ledger);
  Result<std::string> reply;
  try {
    reply = queued_download(a, d, reporting);
  } catch (const std::exception& e) {
    reply = fail(std::string(e.what()));
  } catch (...) {
    reply = fail("unexpected failure");
  }
  return to_reply(reply);
}

// Pause (`keep`) or cancel: flips the app's stop switch, then wakes a call
// waiting in line or on its pace, so that it sees the switch now.
Result<Json> stop_download(Downloads& d, const std::string& slug, bool keep) {
  const auto asked = cancel_download(d.controls, slug, keep);
  d.queue.wake();
  d.limit.wake();
  return to_reply(asked);
}

Result<Json> run_uninstall(const Json& args, std::string_view cmd) {
  const auto slug = TRY(string_arg(args, cmd, "slug"));
  const auto name = TRY(optional_string_arg(args, cmd, "name"));
  return uninstall_reply(TRY(uninstall_app(slug, name)));
}

}  // namespace

CommandTable own_commands(std::shared_ptr<EventSink> events) {
  auto downloads = std::make_shared<Downloads>();
  downloads->events = std::move(events);
  return {
      {std::string(kDownloadAndRunCommand), RunsOn::worker,
       [downloads](const Json& args, std::string_view cmd) -> Result<Json> {
         return run_download(args, cmd, *downloads);
       }},
      // Pause the app's waiting or running download, keeping what it
      // received for a later resume; see cancel_download.h.
      {std::string(kPauseDownloadCommand), RunsOn::caller,
       [downloads](const Json& args, std::string_view cmd) -> Result<Json> {
         return stop_download(*downloads, TRY(string_arg(args, cmd, "slug")), true);
       }},
      // Cancel it and drop what it kept too: on a worker, since what earlier
      // downloads kept is removed from the disk.
      {std::string(kCancelDownloadCommand), RunsOn::worker,
       [downloads](const Json& args, std::string_view cmd) -> Result<Json> {
         return stop_download(*downloads, TRY(string_arg(args, cmd, "slug")), false);
       }},
      // What an unfinished download of the app kept, for its card's Resume.
      {std::string(kPartialDownloadCommand), RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return partial_download(TRY(string_arg(args, cmd, "slug")));
       }},
      // How the slug's latest download stands, for a page that was reloaded
      // while it waited or ran (see DownloadLedger).
      {std::string(kDownloadStateCommand), RunsOn::caller,
       [downloads](const Json& args, std::string_view cmd) -> Result<Json> {
         return downloads->ledger.state(TRY(string_arg(args, cmd, "slug")));
       }},
      // The user's speed limit in bytes per second, 0 for none; it applies
      // at once to the running download and to every later one (speed_limit.h).
      {std::string(kSetDownloadLimitCommand), RunsOn::caller,
       [downloads](const Json& args, std::string_view cmd) -> Result<Json> {
         downloads->limit.set(TRY(u64_arg(args, cmd, "bytesPerSecond")));
         return Json(nullptr);
       }},
      {std::string(kUninstallAppCommand), RunsOn::worker, run_uninstall},
      {std::string(kRunFileCommand), RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return to_reply(run_file(TRY(string_arg(args, cmd, "path"))));
       }},
      {std::string(kSaveSharedAuthCommand), RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return to_reply(save_shared_auth(TRY(string_arg(args, cmd, "token"))));
       }},
      {std::string(kClearSharedAuthCommand), RunsOn::caller,
       [](const Json&, std::string_view) { return to_reply(clear_shared_auth()); }},
      // Whether an installed app's file is still the release's, for Verify.
      {std::string(kVerifyAppCommand), RunsOn::worker,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         const auto slug = TRY(string_arg(args, cmd, "slug"));
         const auto file_name = TRY(string_arg(args, cmd, "fileName"));
         const auto sha256 = TRY(string_arg(args, cmd, "sha256"));
         return verify_reply(TRY(verify_app(slug, file_name, sha256)));
       }},
      // The size, the need and the free space before an install.
      {std::string(kCheckDiskSpaceCommand), RunsOn::worker,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         const auto a = TRY(download_args(args, cmd));
         return disk_space_reply(TRY(check_disk_space(a)));
       }},
  };
}

}  // namespace corvane::commands
