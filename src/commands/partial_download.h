#pragma once
// An app file's download kept between attempts, in the app folder: the bytes
// received so far under the stable partial name of resume.h, and the record
// beside them that says how to ask for the rest. Only the call holding the
// file's claim (app_folder_claims.h) works on them. The partial_download
// command reports them to the page.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/resume.h"
#include "core/json.h"
#include "core/result.h"
#include "crypto/sha256.h"
#include "platform/output_file.h"

namespace corvane::commands {

class PartialDownload {
 public:
  // What an earlier attempt at this file (same name, same digest) left in
  // `app_folder`. Partial files of other releases go, unless another download
  // of the app is writing one right now, and so do files an interrupted
  // download of an older launcher staged there.
  static PartialDownload find(const std::filesystem::path& app_folder, const std::string& slug,
                              const std::string& file_name, const std::string& sha256);

  // Bytes kept from an earlier attempt to continue from; 0 when none.
  std::uint64_t offset() const { return offset_; }
  // The earlier attempt's record (validator, size), meaningful when offset() > 0.
  const resume::PartialRecord& record() const { return record_; }
  const std::filesystem::path& path() const { return data_; }

  // Feeds the kept bytes to `hasher`. A failure means they cannot be used.
  Result<void> hash_kept(crypto::Sha256& hasher) const;

  // Starts writing at `offset` (0 drops what was kept) and notes first what a
  // later attempt needs to resume, so even a launcher that ends without
  // warning leaves a partial that can be continued.
  Result<platform::OutputFile> open(std::uint64_t offset, const std::string& url,
                                    const std::string& validator, std::uint64_t total);
  // Notes the bytes on disk after an attempt stopped.
  void keep(std::uint64_t bytes);
  // Removes the partial file and its record.
  void discard();
  // Puts the finished, closed file in the target's place; the record goes.
  Result<void> commit(const std::filesystem::path& target);

 private:
  std::filesystem::path data_;
  std::filesystem::path record_path_;
  std::filesystem::path staged_record_path_;
  resume::PartialRecord record_;
  std::uint64_t offset_ = 0;
};

// The partial download the page offers to resume for an app: the one with the
// most bytes on disk, or none.
struct PartialState {
  std::string file_name;
  std::string sha256;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
};
std::optional<PartialState> find_partial_state(const std::filesystem::path& app_folder);

// The bytes a partial of this file and digest keeps, which its next download
// continues from; 0 when none. Looks only, removes nothing.
std::uint64_t kept_bytes(const std::filesystem::path& app_folder, const std::string& file_name,
                         const std::string& sha256);

// Bytes on disk of every partial download (and record) in the folder.
std::uint64_t partial_bytes_on_disk(const std::filesystem::path& app_folder);

// Removes every partial download and record in the folder.
void remove_partials(const std::filesystem::path& app_folder);

// The partial_download command, which tells the app's card what is kept to
// resume from, also after the launcher was closed and started again: null, or
// {"pct", "downloaded", "total"} of the app's largest partial download.
Result<Json> partial_download(const std::string& slug);

}  // namespace corvane::commands
