#pragma once
// A file written from the start: created, or truncated when it exists (or
// refused, when the caller needs a file of its own). Writes go straight to
// the system in the caller's chunk sizes, so memory use does not depend on
// the file's size. Failures carry the system's error text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "core/result.h"

namespace corvane::platform {

enum class FileAccess {
  Default,    // the user's default permissions
  OwnerOnly,  // readable and writable by the owner alone (0600 on Linux)
};

enum class IfExists {
  Truncate,  // an existing file is emptied and written anew
  Fail,      // an existing file is an error ("File exists")
};

class OutputFile {
 public:
  static Result<OutputFile> create(const std::filesystem::path& path, FileAccess access = FileAccess::Default,
                                   IfExists if_exists = IfExists::Truncate);

  // Opens the file (created when missing) to go on writing at `offset`:
  // whatever lies beyond it is cut off first, so the file holds exactly the
  // bytes before `offset` (a shorter file is an error: it cannot continue).
  static Result<OutputFile> continue_at(const std::filesystem::path& path, std::uint64_t offset);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes every byte, repeating partial writes. On Linux, every few MiB
  // written are handed to the disk at once (and the writes before them
  // waited for), so that close() finds little left to flush and a large file
  // never holds much unwritten memory.
  Result<void> write_all(std::span<const std::uint8_t> bytes);
  // Completes pending writes, flushes them to the disk and closes; the file
  // is closed even on failure.
  // Once it returns, the file can be started as a program.
  Result<void> close();

 private:
  // The open file, in its platform's owner type (and on Linux what
  // write-behind has handed to the disk); none once closed or moved from.
  struct Open;
  explicit OutputFile(std::unique_ptr<Open> open);
  std::unique_ptr<Open> open_;
};

}  // namespace corvane::platform
