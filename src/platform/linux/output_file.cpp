#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/linux/spawn_lock.h"
#include "platform/os_error.h"

namespace corvane::platform {

Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess access,
                                      IfExists if_exists) {
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  // Close-on-exec matters: a program started by another thread while this file
  // is open must not keep it open, or starting this very file later fails with
  // "Text file busy" (see spawn_lock_linux.h for the moment before the exec).
  const int existing = if_exists == IfExists::Fail ? O_EXCL : O_TRUNC;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | existing | O_CLOEXEC, mode);
  if (fd < 0) return fail(last_os_error_text());
  // An existing file keeps its old mode through O_CREAT; narrow it explicitly.
  if (access == FileAccess::OwnerOnly && ::fchmod(fd, 0600) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  return OutputFile(fd);
}

namespace {

// How much is written before it is handed to the disk: large enough that
// the disk gets long sequential writes, small enough that the unwritten
// memory of one file stays a small share of what the system allows.
constexpr std::uint64_t kWriteBehindBytes = 8 << 20;

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      written_(other.written_),
      handed_from_(other.handed_from_),
      handed_to_(other.handed_to_) {}

Result<OutputFile> OutputFile::continue_at(const std::filesystem::path& path, std::uint64_t offset) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error_text());
  OutputFile file(fd);
  // Write-behind (below) starts where the new bytes start.
  file.written_ = file.handed_from_ = file.handed_to_ = offset;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(last_os_error_text());
  if (static_cast<std::uint64_t>(info.st_size) < offset)
    return fail("The partial file is shorter than recorded");
  if (::ftruncate(fd, static_cast<off_t>(offset)) != 0 ||
      ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
    return fail(last_os_error_text());
  return file;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    written_ = other.written_;
    handed_from_ = other.handed_from_;
    handed_to_ = other.handed_to_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<void> OutputFile::write_all(std::span<const std::uint8_t> bytes) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
  if (written_ - handed_to_ >= kWriteBehindBytes) write_behind();
  return {};
}

// A file that is flushed before it is used (close() does) is written to the
// disk while it is being written, not all at the end: the flush of a freshly
// written 1 GiB file alone took about a second on the machine the download
// was measured on. The range just written starts on its way to the disk; the
// one before it, started last time, is waited for, so at most two ranges
// are in memory unwritten and the writer goes no faster than the disk.
// Errors are left to close()'s fsync, which reports them.
void OutputFile::write_behind() {
  const int fd = static_cast<int>(handle_);
  ::sync_file_range(fd, static_cast<off_t>(handed_to_), static_cast<off_t>(written_ - handed_to_),
                    SYNC_FILE_RANGE_WRITE);
  if (handed_to_ > handed_from_) {
    ::sync_file_range(fd, static_cast<off_t>(handed_from_), static_cast<off_t>(handed_to_ - handed_from_),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
  handed_from_ = handed_to_;
  handed_to_ = written_;
}

Result<void> OutputFile::close() {
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (fd < 0) return {};
  // The bytes reach the disk before the file can take another's place: a
  // rename that survives a power cut must not leave an empty or partial file
  // where the old one was.
  if (::fsync(fd) != 0) {
    const int error = errno;
    std::unique_lock closing(spawn_lock());
    ::close(fd);
    return fail(os_error_text(error));
  }
  // Waits for programs being started right now to reach their exec, so that
  // none of them still holds this file afterwards.
  std::unique_lock closing(spawn_lock());
  // Linux writes have completed once write() returns; close() still reports
  // deferred errors (for example of network file systems).
  if (::close(fd) != 0 && errno != EINTR) return fail(last_os_error_text());
  return {};
}

}  // namespace corvane::platform
