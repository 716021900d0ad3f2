#include "platform/output_file.h"

#include <windows.h>

#include "platform/os_error.h"

namespace corvane::platform {
namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

// Files under the user's profile already carry the user's own permissions, so
// both access kinds create the file with the folder's inherited security.
Result<OutputFile> OutputFile::create(const std::filesystem::path& path, FileAccess, IfExists if_exists) {
  const DWORD disposition = if_exists == IfExists::Fail ? CREATE_NEW : CREATE_ALWAYS;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

Result<OutputFile> OutputFile::continue_at(const std::filesystem::path& path, std::uint64_t offset) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  OutputFile file(reinterpret_cast<std::intptr_t>(handle));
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

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

Result<void> OutputFile::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), piece, &written, nullptr))
      return fail(last_os_error_text());
    bytes = bytes.subspan(written);
  }
  return {};
}

Result<void> OutputFile::close() {
  if (handle_ == -1) return {};
  const HANDLE file = as_handle(handle_);
  handle_ = -1;
  const bool flushed = FlushFileBuffers(file);
  const DWORD flush_error = flushed ? 0 : GetLastError();
  const bool closed = CloseHandle(file);
  if (!flushed) return fail(os_error_text(static_cast<int>(flush_error)));
  if (!closed) return fail(last_os_error_text());
  return {};
}

}  // namespace corvane::platform
