#include "platform/output_file.h"

#include <windows.h>

#include <utility>

#include "platform/os_error.h"
#include "platform/windows/handles.h"

namespace corvane::platform {

struct OutputFile::Open {
  win::UniqueHandle file;
};

OutputFile::OutputFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

// Files under the user's profile already carry the user's own permissions, so
// both access kinds create the file with the folder's inherited security.
Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess, IfExists if_exists) {
  const DWORD disposition = if_exists == IfExists::Fail ? CREATE_NEW : CREATE_ALWAYS;
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return OutputFile(std::make_unique<Open>(Open{std::move(file)}));
}

Result<OutputFile> OutputFile::continue_at(const std::filesystem::path& path, std::uint64_t offset) {
  win::UniqueHandle owned(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (owned.get() == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  const HANDLE handle = owned.get();
  OutputFile file(std::make_unique<Open>(Open{std::move(owned)}));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return fail(last_os_error_text());
  if (static_cast<std::uint64_t>(size.QuadPart) < offset)
    return fail("The partial file is shorter than recorded");
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
    return fail(last_os_error_text());
  return file;
}

Result<void> OutputFile::write_all(std::span<const std::uint8_t> bytes) {
  // A closed file is written to as a handle that is no longer open.
  if (!open_) return fail(os_error_text(ERROR_INVALID_HANDLE));
  const HANDLE file = open_->file.get();
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) return fail(last_os_error_text());
    bytes = bytes.subspan(written);
  }
  return {};
}

Result<void> OutputFile::close() {
  if (!open_) return {};
  // Closed here, by hand, because CloseHandle's answer matters: it is the
  // last word on whether the bytes were written.
  const HANDLE file = std::exchange(open_, nullptr)->file.release();
  const bool flushed = FlushFileBuffers(file);
  const DWORD flush_error = flushed ? 0 : GetLastError();
  const bool closed = CloseHandle(file);
  if (!flushed) return fail(os_error_text(static_cast<int>(flush_error)));
  if (!closed) return fail(last_os_error_text());
  return {};
}

}  // namespace corvane::platform
