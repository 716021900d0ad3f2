#include "platform/staged_file.h"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "platform/os_error.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kAsideSuffix = L".old";

// ".<16 hex digits>.old" beside the target: where a running program's file
// goes so that a new one can take its name.
fs::path aside_name(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::uint64_t value = random();
  std::wstring name = L".";
  for (int i = 0; i < 16; ++i, value >>= 4) name += kDigits[value & 0xF];
  name += kAsideSuffix;
  return target.parent_path() / name;
}

bool is_aside_name(const std::wstring& name) {
  if (name.size() != 1 + 16 + kAsideSuffix.size() || name[0] != L'.' || !name.ends_with(kAsideSuffix))
    return false;
  for (size_t i = 1; i <= 16; ++i) {
    if (!((name[i] >= L'0' && name[i] <= L'9') || (name[i] >= L'a' && name[i] <= L'f'))) return false;
  }
  return true;
}

// Files put aside earlier go once their programs have ended; one still
// running stays until a later call.
void remove_files_put_aside(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_aside_name(it->path().filename().wstring())) DeleteFileW(it->path().c_str());
  }
}

bool replace(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

// A running program's file cannot be replaced, but it can be renamed: it is
// put aside first, so that a new download of a running app still takes its
// place; the old file goes once nothing runs from it.
Result<void> replace_file(const fs::path& from, const fs::path& to) {
  if (!replace(from, to)) {
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return fail(os_error_text(static_cast<int>(error)));
    }
    const fs::path aside = aside_name(to);
    if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return fail(os_error_text(static_cast<int>(error)));
    }
    if (!replace(from, to)) {
      const DWORD second = GetLastError();
      MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);  // the old file back in its place
      return fail(os_error_text(static_cast<int>(second)));
    }
  }
  remove_files_put_aside(to.parent_path());
  return {};
}

}  // namespace corvane::platform
