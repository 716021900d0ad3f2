// download_and_run and run_file: one streaming GET whose chunks are written and
// reported as they arrive and hashed on a second thread (so that the hash
// overlaps with receiving), a digest check, and the start of the verified file.
// A transfer the network cut is tried again from where it stopped, and what
// an interrupted call received stays for the next one (partial_download.h).
#include "commands/download.h"

#include <algorithm>
#include <optional>
#include <span>
#include <thread>

#include "commands/app_folder_claims.h"
#include "commands/block_pipeline.h"
#include "commands/disk_space.h"
#include "commands/file_digest.h"
#include "commands/partial_download.h"
#include "commands/path_component.h"
#include "commands/progress_percent.h"
#include "commands/resume.h"
#include "core/utf8.h"
#include "core/workers.h"
#include "crypto/sha256.h"
#include "net/http_client.h"
#include "net/policy.h"
#include "net/transfer_text.h"
#include "platform/final_path.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;

// How one attempt ended, when it did not end with the whole, verified file.
enum class End {
  Network,   // cut by the network: worth another try from where it stopped
  Refused,   // the answer did not continue the kept bytes: ask again from zero
  Mismatch,  // the whole file failed its digest
  Other,     // anything else: the call's error
};

struct Attempt {
  EventSink& events;
  const DownloadArgs& args;
  PartialDownload& partial;
  const StopSwitch* stop;
  SpeedLimit* limit;
  const fs::path& folder;
  std::string_view token_origin;
  bool resumed = false;  // the attempt went on from kept bytes
  bool stopped = false;  // the attempt ended because the page stopped it

  KindedResult<void, End> run();

  // The steps of run(), in the order the answer arrives.
  net::Request request();
  Result<void> on_head(const net::ResponseHead& head);
  Result<void> on_chunk(std::span<const std::uint8_t> chunk);
  Result<void> take(std::span<const std::uint8_t> chunk);
  KindedResult<void, End> end(const KindedResult<void, net::Failure>& got, const Result<void>& stored);

  std::uint64_t offset = 0;
  std::optional<crypto::Sha256> hasher{};
  std::optional<platform::OutputFile> file{};
  // Declared after the file and the hasher: it stops before they go.
  std::optional<BlockPipeline> pipeline{};
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  bool refused = false;
  bool complete = false;  // a 416 said the kept bytes are the whole file
};

KindedResult<void, End> Attempt::run() {
  offset = partial.offset();
  downloaded = offset;
  hasher.emplace();
  const auto got = net::fetch(
      request(), [this](const net::ResponseHead& head) { return on_head(head); },
      [this](std::span<const std::uint8_t> chunk) { return on_chunk(chunk); });
  // The hashing thread has stopped before the call returns, also after a
  // failure; every byte counted was written before it was counted.
  const auto stored = pipeline ? pipeline->finish() : Result<void>{};
  return end(got, stored);
}

net::Request Attempt::request() {
  net::Request request{args.url, {}};
  if (net::may_carry_token(args.url, token_origin))
    request.headers.push_back({"Authorization", "Bearer " + args.token});
  if (offset > 0) {
    for (auto& header : resume::range_headers(offset, partial.record().validator))
      request.headers.push_back(header);
  }
  if (stop) {
    request.stop = [this] {
      if (stop->requested()) stopped = true;
      return stopped;
    };
  }
  return request;
}

Result<void> Attempt::on_head(const net::ResponseHead& head) {
  const bool success = net::is_success(head.status);
  if (offset > 0 && (success || head.status == 416)) {
    const auto verdict = resume::judge_answer(head.status, head.content_range, head.content_length, offset,
                                              partial.record().total);
    // Bytes on disk that cannot be read back are no use either.
    if (verdict.answer == resume::Answer::Continue && partial.hash_kept(*hasher)) {
      resumed = true;
    } else if (verdict.answer == resume::Answer::Complete && partial.hash_kept(*hasher)) {
      // Nothing is written: the answer's body, if any, is dropped.
      resumed = true;
      complete = true;
      total = verdict.total;
      return {};
    } else if (verdict.answer == resume::Answer::Whole) {
      offset = 0;
      downloaded = 0;
      hasher.emplace();
    } else {
      refused = true;
      return fail("The server's answer does not continue the partial download");
    }
    total = verdict.total;
  } else if (!success) {
    return fail(net::download_failed_text(head.status));
  } else {
    total = head.content_length.value_or(0);
  }
  std::string validator = resume::validator_of(head.etag, head.last_modified);
  if (validator.empty() && offset > 0) validator = partial.record().validator;
  if (total > offset) {
    TRY(ensure_disk_space(folder, total - offset));
  }
  file.emplace(TRY(partial.open(offset, args.url, validator, total)));
  // Each chunk is written where it lies, while the transport has just put
  // it in the cache, as `curl -o` does: writing it again later from a
  // larger block, no longer in the cache, cost this machine's kernel twice
  // the time per byte. The hash, the slowest step, gets the second thread.
  pipeline.emplace(BlockPipeline::Stages{
      .pushing = {},
      .worker = [this](std::span<const std::uint8_t> block) -> Result<void> {
        hasher->update(block);
        return {};
      },
  });
  return {};
}

Result<void> Attempt::on_chunk(std::span<const std::uint8_t> chunk) {
  if (complete) return {};
  if (!limit || limit->get() == 0) return take(chunk);
  // A limited download takes a large chunk in slices, so its progress flows evenly.
  while (!chunk.empty()) {
    const auto piece = chunk.first(std::min(chunk.size(), limit->slice()));
    TRY(take(piece));
    chunk = chunk.subspan(piece.size());
  }
  return {};
}

Result<void> Attempt::take(std::span<const std::uint8_t> chunk) {
  // Under a speed limit the bytes wait here, before they count.
  if (limit) limit->pace(chunk.size(), stop);
  if (stop && stop->requested()) {
    stopped = true;
    return fail(std::string(net::kStopped));
  }
  TRY(file->write_all(chunk));
  TRY(pipeline->push(chunk));
  downloaded += chunk.size();
  events.emit_progress({.slug = args.slug,
                        .pct = progress_percent(downloaded, total),
                        .downloaded = downloaded,
                        .total = total});
  return {};
}

// How the attempt ended, from the transfer's result and the hashing's.
KindedResult<void, End> Attempt::end(const KindedResult<void, net::Failure>& got,
                                     const Result<void>& stored) {
  if (complete) {
    // Whatever became of the 416's own body, the file is on disk.
    stopped = false;
    if (!digest_matches(crypto::to_hex(hasher->finish()), args.sha256))
      return fail(End::Mismatch, "Checksum mismatch \u2014 download corrupted");
    return {};
  }
  // A stop that came after the last byte stops nothing: the file is whole.
  const bool whole_before_stop = !got && stopped && stored && file && total > 0 && downloaded == total;
  if (whole_before_stop) stopped = false;
  if ((!got && !whole_before_stop) || !stored) {
    if (file) {
      (void)file->close();
      partial.keep(downloaded);
    }
    if (refused) return fail(End::Refused, std::string());
    if (!got)
      return fail(got.error().kind == net::Failure::Network ? End::Network : End::Other, got.error().text);
    return fail(End::Other, stored.error());
  }
  if (!file) return fail(End::Other, "The server sent no response");
  if (auto closed = file->close(); !closed) {
    partial.keep(downloaded);
    return fail(End::Other, closed.error());
  }
  if (!digest_matches(crypto::to_hex(hasher->finish()), args.sha256))
    return fail(End::Mismatch, "Checksum mismatch \u2014 download corrupted");
  return {};
}

// Waits before the next try, in short steps so that a stop or the launcher's
// end is seen at once. The stop, if one was asked for.
std::optional<StopKind> pause_before_retry(std::chrono::milliseconds pause, StopSwitch* stop) {
  const auto step = std::chrono::milliseconds(100);
  while (pause.count() > 0 && !workers::stopping()) {
    const auto slice = std::min(pause, step);
    if (stop) {
      if (auto kind = stop->wait_for(slice)) return kind;
    } else {
      std::this_thread::sleep_for(slice);
    }
    pause -= slice;
  }
  return stop ? stop->requested() : std::nullopt;
}

// Whether the file at `path` is a regular file (not a link) with the digest.
bool holds_file(const fs::path& path, const std::string& sha256) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const auto digest = file_sha256(path);
  return digest && digest_matches(*digest, sha256);
}

// Whether the kept bytes reach the size their record names and make the
// expected file: then they need no request at all. Kept bytes of that size
// that fail the digest are no use and go.
bool kept_file_is_whole(PartialDownload& partial, const std::string& sha256) {
  if (partial.offset() == 0 || partial.offset() != partial.record().total) return false;
  crypto::Sha256 hasher;
  if (partial.hash_kept(hasher) && digest_matches(crypto::to_hex(hasher.finish()), sha256)) return true;
  partial.discard();
  return false;
}

// The call's answer to a stop the page asked for; a cancel drops the kept bytes.
Result<std::string> stopped(StopKind kind, PartialDownload& partial) {
  if (kind == StopKind::Cancel) partial.discard();
  return fail(std::string(kind == StopKind::Cancel ? kDownloadCancelled : kDownloadPaused));
}

// Puts the verified file in place and starts it. The claim is still held,
// so no other call can rewrite the file between the digest check and the start.
Result<std::string> commit_and_start(PartialDownload& partial, const fs::path& target) {
  TRY(partial.commit(target));
  TRY(platform::start_detached(target));
  return utf8_lossy(target.string());
}

}  // namespace

Result<std::string> download_and_run(EventSink& events, const DownloadArgs& args,
                                     const DownloadOptions& options) {
  TRY(check_path_component("slug", args.slug));
  TRY(check_path_component("fileName", args.file_name));
  const auto claim = TRY(AppFolderClaim::for_download(args.slug, args.file_name));

  const fs::path app_folder = TRY(platform::app_data_folder()) / "apps" / args.slug;
  TRY(platform::create_folders(app_folder));
  const fs::path target = app_folder / args.file_name;

  // Written under its partial name beside the target and renamed over it
  // once the digest matched, so a failed download never replaces an older
  // file of the same name.
  PartialDownload partial = PartialDownload::find(app_folder, args.slug, args.file_name, args.sha256);
  // What is already on disk is never fetched again: a launcher that ended
  // after the rename, before the page noted the install, left the file in
  // place; one that ended after the last byte, before the rename, left it
  // whole under its partial name.
  if (holds_file(target, args.sha256)) {
    partial.discard();
    TRY(platform::start_detached(target));
    return utf8_lossy(target.string());
  }
  if (kept_file_is_whole(partial, args.sha256)) return commit_and_start(partial, target);

  const std::size_t tries = 1 + options.retry.pauses.size();
  std::size_t tried = 1;
  bool fetched_again = false;
  while (true) {
    Attempt attempt{events, args, partial, options.stop, options.limit, app_folder, options.token_origin};
    const auto ended = attempt.run();
    if (ended) break;
    // The page hears "paused" or "cancelled" only when the stop ended the
    // call: the attempt stopped for it, or it would have gone on with
    // another. Any other failure is the reply, whenever the stop came.
    const auto asked = options.stop ? options.stop->requested() : std::nullopt;
    if (asked && attempt.stopped) return stopped(*asked, partial);
    switch (ended.error().kind) {
      case End::Refused:
        if (asked) return stopped(*asked, partial);
        partial.discard();
        continue;
      case End::Mismatch:
        partial.discard();
        // Kept bytes that spoilt the file are fetched again, once, from zero.
        if (attempt.resumed && !fetched_again) {
          if (asked) return stopped(*asked, partial);
          fetched_again = true;
          continue;
        }
        return fail(ended.error().text);
      case End::Network:
        if (asked) return stopped(*asked, partial);
        if (tried < tries && !workers::stopping()) {
          const auto pause = options.retry.pauses[tried - 1];
          ++tried;
          events.emit(kDownloadReconnectingEvent, Json{{"slug", args.slug},
                                                       {"attempt", tried},
                                                       {"tries", tries},
                                                       {"seconds", (pause.count() + 999) / 1000}});
          if (const auto stop = pause_before_retry(pause, options.stop)) return stopped(*stop, partial);
          continue;
        }
        return fail(ended.error().text);
      case End::Other:
        return fail(ended.error().text);
    }
  }
  // A stop asked for after the last byte arrived stops nothing: the
  // verified file is put in place and started.
  return commit_and_start(partial, target);
}

Result<void> run_file(const std::string& path) {
  const fs::path apps = TRY(platform::app_data_folder()) / "apps";
  // The page holds the path from its install record; what is started is
  // the file it finally leads to, and only inside the apps folder.
  const fs::path file = TRY(platform::entry_inside(
      apps, path, platform::EntryKind::File,
      "Cannot start " + path + ": only files in the launcher's apps folder can be started",
      "Cannot start " + path + ": it is not a file"));
  return platform::start_detached(file);
}

}  // namespace corvane::commands
