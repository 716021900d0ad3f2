#pragma once
// A file written beside its target under a name of its own and put in the
// target's place only once it is complete: an older file of the target's name
// stays untouched until then. Created exclusively, so two writers never share
// one. The destructor removes the staged file unless it was committed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/result.h"
#include "platform/output_file.h"

namespace corvane::platform {

class StagedFile {
 public:
  static Result<StagedFile> create(const std::filesystem::path& target,
                                   FileAccess access = FileAccess::Default);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  Result<void> write_all(std::span<const std::uint8_t> bytes);
  // Closes the staged file and renames it over the target. On failure the
  // staged file is removed and the target is as it was.
  Result<void> commit();

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path staged, OutputFile file);
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path staged_;
  std::optional<OutputFile> file_;
  bool pending_ = true;  // the staged file exists and has not been committed
};

// Whether a folder entry has the form of a staged file's name.
bool is_staged_name(const std::filesystem::path& name);

// Removes the staged files left in `folder` by writers that never finished
// (a crash, a power cut). Only for folders where no other writer can be at
// work: a staged file is never told apart from one still being written.
void remove_staged_files(const std::filesystem::path& folder);

// Replaces `to` with `from` in one step (a rename within one folder).
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvane::platform
