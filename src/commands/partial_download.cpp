#include "commands/partial_download.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <system_error>
#include <vector>

#include "commands/app_folder_claims.h"
#include "commands/path_component.h"
#include "commands/progress_percent.h"
#include "platform/folders.h"
#include "platform/staged_file.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordSuffix = ".json";
constexpr std::string_view kStagedRecordSuffix = ".json.new";

std::optional<resume::PartialRecord> read_record(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Records are a few hundred bytes; a large file is not one of ours.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto record = resume::parse_record(text);
  return record ? std::optional(std::move(*record)) : std::nullopt;
}

std::uint64_t size_of(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

void remove_pair(const fs::path& data) {
  std::error_code ignored;
  fs::remove(data, ignored);
  fs::remove(fs::path(data) += std::string(kRecordSuffix), ignored);
  fs::remove(fs::path(data) += std::string(kStagedRecordSuffix), ignored);
}

// The partial files in a folder by their data path, whichever of the pair exists.
std::vector<fs::path> partial_data_paths(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!resume::is_partial_name(name)) continue;
    for (const std::string_view suffix : {kRecordSuffix, kStagedRecordSuffix}) {
      if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    }
    const fs::path data = folder / name;
    if (std::find(found.begin(), found.end(), data) == found.end()) found.push_back(data);
  }
  return found;
}

// Bytes are only trusted with a record of the same file and digest; the
// file's own length says how far they reach (the record may lag behind when
// the launcher ended without warning). 0 when they cannot be trusted.
std::uint64_t trusted_bytes(const std::optional<resume::PartialRecord>& record, const fs::path& data,
                            const std::string& file_name, const std::string& digest) {
  const std::uint64_t on_disk = size_of(data);
  if (!record || record->file_name != file_name || record->sha256 != digest) return 0;
  if (record->total != 0 && on_disk > record->total) return 0;
  return on_disk;
}

Result<void> write_file(const fs::path& path, const std::string& text) {
  auto file = TRY(platform::OutputFile::create(path));
  TRY(file.write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  return file.close();
}

// Written beside the record and renamed over it once flushed, so the record
// on disk is always a whole one, the old or the new. Only the call holding
// the file's claim writes it, so the staged name needs no random part (and a
// staged file of the platform's form would be removed by a download of
// another file of the app as it starts).
Result<void> write_record(const fs::path& path, const fs::path& staged, const resume::PartialRecord& record) {
  auto written = write_file(staged, resume::record_text(record));
  if (written) written = platform::replace_file(staged, path);
  if (!written) {
    std::error_code ignored;
    fs::remove(staged, ignored);
  }
  return written;
}

}  // namespace

PartialDownload PartialDownload::find(const fs::path& app_folder, const std::string& slug,
                                      const std::string& file_name, const std::string& sha256) {
  const auto names = resume::partial_names(file_name, sha256);
  PartialDownload partial;
  partial.data_ = app_folder / names.data;
  partial.record_path_ = app_folder / names.record;
  partial.staged_record_path_ = app_folder / names.staged_record;
  partial.record_.file_name = file_name;
  partial.record_.sha256 = resume::digest_key(sha256);

  platform::remove_staged_files(app_folder);
  for (const fs::path& data : partial_data_paths(app_folder)) {
    if (data == partial.data_) continue;
    // A partial that a running download of another file of this app is
    // writing stays; one of an earlier release (or of nothing known) goes.
    // This call holds the claim of its own file name, so a partial of that
    // name is not another's.
    const auto other = read_record(fs::path(data) += std::string(kRecordSuffix));
    if (other && name_key(other->file_name) != name_key(file_name) &&
        AppFolderClaim::downloading(slug, other->file_name) &&
        app_folder / resume::partial_names(other->file_name, other->sha256).data == data)
      continue;
    remove_pair(data);
  }

  const auto record = read_record(partial.record_path_);
  if (const std::uint64_t kept = trusted_bytes(record, partial.data_, file_name, partial.record_.sha256)) {
    partial.record_ = *record;
    partial.offset_ = kept;
  } else {
    remove_pair(partial.data_);
  }
  return partial;
}

Result<void> PartialDownload::hash_kept(crypto::Sha256& hasher) const {
  std::ifstream in(data_, std::ios::binary);
  if (!in) return fail("The partial file cannot be read");
  std::vector<std::uint8_t> block(1 << 20);
  std::uint64_t left = offset_;
  while (left > 0) {
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
    in.read(reinterpret_cast<char*>(block.data()), want);
    if (in.gcount() != want) return fail("The partial file is shorter than recorded");
    hasher.update(std::span(block.data(), static_cast<std::size_t>(want)));
    left -= static_cast<std::uint64_t>(want);
  }
  return {};
}

Result<platform::OutputFile> PartialDownload::open(std::uint64_t offset, const std::string& url,
                                                   const std::string& validator, std::uint64_t total) {
  record_.url = url;
  record_.validator = validator;
  record_.total = total;
  record_.bytes = offset;
  offset_ = offset;
  TRY(write_record(record_path_, staged_record_path_, record_));
  return platform::OutputFile::continue_at(data_, offset);
}

void PartialDownload::keep(std::uint64_t bytes) {
  offset_ = std::min(bytes, size_of(data_));
  record_.bytes = offset_;
  // A record that cannot be written leaves the previous one, and the file's
  // length still says how far the bytes reach.
  (void)write_record(record_path_, staged_record_path_, record_);
}

void PartialDownload::discard() {
  offset_ = 0;
  remove_pair(data_);
}

Result<void> PartialDownload::commit(const fs::path& target) {
  TRY(platform::replace_file(data_, target));
  std::error_code ignored;
  fs::remove(record_path_, ignored);
  offset_ = 0;
  return {};
}

std::optional<PartialState> find_partial_state(const fs::path& app_folder) {
  std::optional<PartialState> best;
  for (const fs::path& data : partial_data_paths(app_folder)) {
    const auto record = read_record(fs::path(data) += std::string(kRecordSuffix));
    if (!record) continue;
    std::uint64_t downloaded = size_of(data);
    if (record->total != 0) downloaded = std::min(downloaded, record->total);
    if (downloaded == 0 || (best && best->downloaded >= downloaded)) continue;
    best = PartialState{record->file_name, record->sha256, downloaded, record->total};
  }
  return best;
}

std::uint64_t kept_bytes(const fs::path& app_folder, const std::string& file_name,
                         const std::string& sha256) {
  const auto names = resume::partial_names(file_name, sha256);
  return trusted_bytes(read_record(app_folder / names.record), app_folder / names.data, file_name,
                       resume::digest_key(sha256));
}

std::uint64_t partial_bytes_on_disk(const fs::path& app_folder) {
  std::uint64_t bytes = 0;
  for (const fs::path& data : partial_data_paths(app_folder)) {
    bytes += size_of(data);
    bytes += size_of(fs::path(data) += std::string(kRecordSuffix));
  }
  return bytes;
}

void remove_partials(const fs::path& app_folder) {
  for (const fs::path& data : partial_data_paths(app_folder)) remove_pair(data);
}

Result<Json> partial_download(const std::string& slug) {
  TRY(check_path_component("slug", slug));
  const auto data_folder = TRY(platform::app_data_folder());
  const auto state = find_partial_state(data_folder / "apps" / slug);
  if (!state) return Json(nullptr);
  return Json{{"pct", progress_percent(state->downloaded, state->total)},
              {"downloaded", state->downloaded},
              {"total", state->total}};
}

}  // namespace corvane::commands
