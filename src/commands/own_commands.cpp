#include "commands/own_commands.h"

#include <cstdint>
#include <optional>

#include "commands/args.h"
#include "commands/disk_space_check.h"
#include "commands/download.h"
#include "commands/download_ledger.h"
#include "commands/download_stop.h"
#include "commands/shared_auth.h"
#include "commands/uninstall.h"
#include "commands/verify_app.h"

namespace corvane::commands {
namespace {

// Passes a download's progress on and notes it in the ledger.
class LedgerEvents final : public EventSink {
 public:
  LedgerEvents(EventSink& events, DownloadLedger& ledger, std::string_view slug)
      : events_(events), ledger_(ledger), slug_(slug) {}
  void emit(std::string_view event, const Json& payload) override {
    if (const auto pct = payload.find("pct"); pct != payload.end() && pct->is_number())
      ledger_.progressed(slug_, pct->get<int>());
    events_.emit(event, payload);
  }
  // Called for every chunk; the ledger keeps only the percentage, so it is
  // told only when that changes (about a hundred times per download).
  void emit_progress(const DownloadProgress& progress) override {
    if (progress.pct != last_pct_) {
      last_pct_ = progress.pct;
      ledger_.progressed(slug_, static_cast<int>(progress.pct));
    }
    events_.emit_progress(progress);
  }

 private:
  EventSink& events_;
  DownloadLedger& ledger_;
  std::string_view slug_;
  std::optional<std::uint32_t> last_pct_;  // the last one noted in the ledger
};

// Arguments are decoded in the order of the command's table entry and the
// first bad one is the reply; decoding happens where the body runs.
Result<Json> run_download(const Json& args, std::string_view cmd, EventSink& events, DownloadLedger& ledger,
                          DownloadControls& controls) {
  DownloadArgs a;
  a.slug = TRY(string_arg(args, cmd, "slug"));
  a.url = TRY(string_arg(args, cmd, "url"));
  a.token = TRY(string_arg(args, cmd, "token"));
  a.sha256 = TRY(string_arg(args, cmd, "sha256"));
  a.file_name = TRY(string_arg(args, cmd, "fileName"));
  ledger.started(a.slug);
  LedgerEvents reporting(events, ledger, a.slug);
  // cancel_download reaches the call through this while it runs.
  auto registration = controls.start(a.slug);
  const DownloadOptions options{RetryPolicy::standard(), &registration.stop()};
  Result<std::string> outcome;
  try {
    outcome = download_and_run(reporting, a, options);
  } catch (...) {
    // The table answers the call; the ledger must not show it running for ever.
    ledger.finished(a.slug, fail("the download stopped"));
    throw;
  }
  ledger.finished(a.slug, outcome);
  return to_reply(outcome);
}

Result<Json> run_uninstall(const Json& args, std::string_view cmd) {
  const auto slug = TRY(string_arg(args, cmd, "slug"));
  const auto name = TRY(optional_string_arg(args, cmd, "name"));
  return uninstall_reply(TRY(uninstall_app(slug, name)));
}

}  // namespace

CommandTable own_commands(std::shared_ptr<EventSink> events) {
  auto ledger = std::make_shared<DownloadLedger>();
  auto controls = std::make_shared<DownloadControls>();
  return {
      {"download_and_run", RunsOn::worker,
       [events, ledger, controls](const Json& args, std::string_view cmd) -> Result<Json> {
         return run_download(args, cmd, *events, *ledger, *controls);
       }},
      // Pause (keep: true) or cancel the app's running download; see download_stop.h.
      {"cancel_download", RunsOn::caller,
       [controls](const Json& args, std::string_view cmd) -> Result<Json> {
         const auto slug = TRY(string_arg(args, cmd, "slug"));
         const auto keep = TRY(bool_arg(args, cmd, "keep"));
         return to_reply(cancel_download(*controls, slug, keep));
       }},
      // What an unfinished download of the app kept, for its card's Resume.
      {"partial_download", RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return partial_download(TRY(string_arg(args, cmd, "slug")));
       }},
      // How the slug's latest download stands, for a page that was reloaded
      // while it ran (see DownloadLedger).
      {"download_state", RunsOn::caller,
       [ledger](const Json& args, std::string_view cmd) -> Result<Json> {
         return ledger->state(TRY(string_arg(args, cmd, "slug")));
       }},
      {"uninstall_app", RunsOn::worker, run_uninstall},
      {"run_file", RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return to_reply(run_file(TRY(string_arg(args, cmd, "path"))));
       }},
      {"save_shared_auth", RunsOn::caller,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         return to_reply(save_shared_auth(TRY(string_arg(args, cmd, "token"))));
       }},
      {"clear_shared_auth", RunsOn::caller,
       [](const Json&, std::string_view) { return to_reply(clear_shared_auth()); }},
      // Whether an installed app's file is still the release's, for Verify.
      {"verify_app", RunsOn::worker,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         const auto slug = TRY(string_arg(args, cmd, "slug"));
         const auto file_name = TRY(string_arg(args, cmd, "fileName"));
         const auto sha256 = TRY(string_arg(args, cmd, "sha256"));
         return verify_reply(TRY(verify_app(slug, file_name, sha256)));
       }},
      // The size, the need and the free space before an install.
      {"check_disk_space", RunsOn::worker,
       [](const Json& args, std::string_view cmd) -> Result<Json> {
         DownloadArgs a;
         a.slug = TRY(string_arg(args, cmd, "slug"));
         a.url = TRY(string_arg(args, cmd, "url"));
         a.token = TRY(string_arg(args, cmd, "token"));
         a.sha256 = TRY(string_arg(args, cmd, "sha256"));
         a.file_name = TRY(string_arg(args, cmd, "fileName"));
         return disk_space_reply(TRY(check_disk_space(a)));
       }},
  };
}

}  // namespace corvane::commands
