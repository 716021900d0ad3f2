// download_and_run and run_file: one streaming GET whose chunks are written and
// reported as they arrive and hashed on a second thread (so that the hash
// overlaps with receiving), a digest check, and the start of the verified file.
#include "commands/download.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "commands/app_folder_claims.h"
#include "commands/block_pipeline.h"
#include "commands/path_component.h"
#include "core/utf8.h"
#include "crypto/sha256.h"
#include "net/http_client.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/staged_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Share of the expected size, rounded down; 0 while the size is unknown.
std::uint32_t percent_of(std::uint64_t downloaded, std::uint64_t total) {
  if (total == 0) return 0;
  const double pct = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
  return static_cast<std::uint32_t>(std::clamp(pct, 0.0, 4294967295.0));
}

// Same length and characters, letters compared without regard to ASCII case.
bool digest_matches(const std::string& computed_hex, const std::string& expected) {
  return computed_hex.size() == expected.size() &&
         std::equal(computed_hex.begin(), computed_hex.end(), expected.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

Result<std::string> download_and_run(EventSink& events, const DownloadArgs& args) {
  if (auto ok = check_path_component("slug", args.slug); !ok) return fail(ok.error());
  if (auto ok = check_path_component("fileName", args.file_name); !ok) return fail(ok.error());
  auto claim = AppFolderClaim::for_download(args.slug, args.file_name);
  if (!claim) return fail(claim.error());

  auto data_folder = platform::app_data_folder();
  if (!data_folder) return fail(data_folder.error());
  const fs::path app_folder = *data_folder / "apps" / args.slug;
  std::error_code ec;
  fs::create_directories(app_folder, ec);
  if (ec) return fail(platform::os_error_text(ec.value()));
  const fs::path target = app_folder / args.file_name;

  crypto::Sha256 hasher;
  // Written beside the target and renamed over it once the digest matched, so
  // a failed download never replaces an older file of the same name.
  std::optional<platform::StagedFile> file;
  // Declared after the file and the hasher: it stops before they go.
  std::optional<BlockPipeline> pipeline;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;

  auto on_head = [&](const net::ResponseHead& head) -> Result<void> {
    if (head.status < 200 || head.status > 299) {
      return fail("Download failed (HTTP " + net::status_text(head.status) + ")");
    }
    total = head.content_length.value_or(0);
    auto created = platform::StagedFile::create(target);
    if (!created) return fail(created.error());
    file.emplace(std::move(*created));
    // Each chunk is written where it lies, while the transport has just put
    // it in the cache, as `curl -o` does: writing it again later from a
    // larger block, no longer in the cache, cost this machine's kernel twice
    // the time per byte. The hash, the slowest step, gets the second thread.
    pipeline.emplace(BlockPipeline::Stages{
        .pushing = {},
        .worker = [&](std::span<const std::uint8_t> block) -> Result<void> {
          hasher.update(block);
          return {};
        },
    });
    return {};
  };
  auto on_chunk = [&](std::span<const std::uint8_t> chunk) -> Result<void> {
    TRY(file->write_all(chunk));
    TRY(pipeline->push(chunk));
    downloaded += chunk.size();
    events.emit_progress(
        {.slug = args.slug, .pct = percent_of(downloaded, total), .downloaded = downloaded, .total = total});
    return {};
  };

  const net::Request request{args.url, {{"Authorization", "Bearer " + args.token}}};
  const auto got = net::get(request, on_head, on_chunk);
  // The hashing thread has stopped before the call returns, also after a
  // failure; the staged file then goes with it.
  const auto stored = pipeline ? pipeline->finish() : Result<void>{};
  if (!got) return fail(got.error());
  if (!file) return fail("The server sent no response");
  if (!stored) return fail(stored.error());
  if (!digest_matches(crypto::to_hex(hasher.finish()), args.sha256)) {
    return fail("Checksum mismatch \u2014 download corrupted");
  }
  if (auto committed = file->commit(); !committed) return fail(committed.error());
  // The claim is still held, so no other call can rewrite the file between
  // the digest check and the start.
  if (auto started = platform::start_detached(target); !started) return fail(started.error());
  return utf8_lossy(target.string());
}

Result<void> run_file(const std::string& path) { return platform::start_detached(path); }

}  // namespace corvane
