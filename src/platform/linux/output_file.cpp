#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/linux/spawn_lock.h"
#include "platform/linux/unique_fd.h"
#include "platform/os_error.h"

namespace corvane::platform {

struct OutputFile::Open {
  UniqueFd fd;
  // Write-behind (below): bytes written so far, and where the range last
  // handed to the disk starts and ends.
  std::uint64_t written = 0;
  std::uint64_t handed_from = 0;
  std::uint64_t handed_to = 0;

  void write_behind();
};

OutputFile::OutputFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess access,
                                      IfExists if_exists) {
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  // Close-on-exec matters: a program started by another thread while this file
  // is open must not keep it open, or starting this very file later fails with
  // "Text file busy" (see spawn_lock_linux.h for the moment before the exec).
  const int existing = if_exists == IfExists::Fail ? O_EXCL : O_TRUNC;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | existing | O_CLOEXEC, mode));
  if (!fd) return fail(last_os_error_text());
  // An existing file keeps its old mode through O_CREAT; narrow it explicitly.
  if (access == FileAccess::OwnerOnly && ::fchmod(fd.get(), 0600) != 0) return fail(last_os_error_text());
  return OutputFile(std::make_unique<Open>(Open{std::move(fd)}));
}

namespace {

// How much is written before it is handed to the disk: large enough that
// the disk gets long sequential writes, small enough that the unwritten
// memory of one file stays a small share of what the system allows.
constexpr std::uint64_t kWriteBehindBytes = 8 << 20;

}  // namespace

Result<OutputFile> OutputFile::continue_at(const std::filesystem::path& path, std::uint64_t offset) {
  UniqueFd owned(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!owned) return fail(last_os_error_text());
  const int fd = owned.get();
  // Write-behind (below) starts where the new bytes start.
  OutputFile file(std::make_unique<Open>(Open{std::move(owned), offset, offset, offset}));
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(last_os_error_text());
  if (static_cast<std::uint64_t>(info.st_size) < offset)
    return fail("The partial file is shorter than recorded");
  if (::ftruncate(fd, static_cast<off_t>(offset)) != 0 ||
      ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
    return fail(last_os_error_text());
  return file;
}

Result<void> OutputFile::write_all(std::span<const std::uint8_t> bytes) {
  // A closed file is written to as a descriptor that is no longer open.
  if (!open_) return fail(os_error_text(EBADF));
  Open& state = *open_;
  const int fd = state.fd.get();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
    state.written += static_cast<std::uint64_t>(written);
  }
  if (state.written - state.handed_to >= kWriteBehindBytes) state.write_behind();
  return {};
}

// A file that is flushed before it is used (close() does) is written to the
// disk while it is being written, not all at the end: the flush of a freshly
// written 1 GiB file alone took about a second on the machine the download
// was measured on. The range just written starts on its way to the disk; the
// one before it, started last time, is waited for, so at most two ranges
// are in memory unwritten and the writer goes no faster than the disk.
// Errors are left to close()'s fsync, which reports them.
void OutputFile::Open::write_behind() {
  ::sync_file_range(fd.get(), static_cast<off_t>(handed_to), static_cast<off_t>(written - handed_to),
                    SYNC_FILE_RANGE_WRITE);
  if (handed_to > handed_from) {
    ::sync_file_range(fd.get(), static_cast<off_t>(handed_from), static_cast<off_t>(handed_to - handed_from),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
  handed_from = handed_to;
  handed_to = written;
}

Result<void> OutputFile::close() {
  if (!open_) return {};
  // Closed here, by hand, because close()'s answer matters: it reports
  // deferred write errors.
  const int fd = std::exchange(open_, nullptr)->fd.release();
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
