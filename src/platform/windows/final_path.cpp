/*
 * Finds the real location of an existing file or folder by opening it, asking the system for the
 * opened object's name and stripping the long-path prefix from the answer.
 */
#include <windows.h>
// windows.h must come first.
#include <string>

#include "platform/final_path.h"
#include "platform/os_error.h"
#include "platform/windows/handles.h"

namespace corvane::platform {

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; without
  // FILE_FLAG_OPEN_REPARSE_POINT every link and junction is followed.
  win::UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::wstring buffer(MAX_PATH, L'\0');
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  DWORD length =
      GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  // When the buffer is too small, the returned length counts the closing NUL, so it is exactly the
  // size to retry with; on success the NUL is not counted, so a fitting length stays below the
  // buffer's size.
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  }
  if (length == 0 || length >= buffer.size()) return fail(last_os_error_text());
  buffer.resize(length);
  // The answer has the long-path prefix: "\\?\C:\..." or "\\?\UNC\server\...".
  if (buffer.starts_with(L"\\\\?\\UNC\\")) {
    // The network form is tested first because it also starts with the shorter prefix:
    // "\\?\UNC\server\share" loses 8 characters and becomes "\\server\share".
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.starts_with(L"\\\\?\\")) {
    buffer.erase(0, 4);
  }
  return std::filesystem::path(buffer);
}

}  // namespace corvane::platform
