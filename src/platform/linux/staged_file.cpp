#include "platform/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/unique_fd.h"
#include "platform/os_error.h"

namespace corvane::platform {

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  // The rename itself is recorded in the folder, which is flushed too. The
  // new file is in place by now whatever this reports, so a folder that
  // cannot be flushed (some file systems refuse) does not fail the call.
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
  return {};
}

}  // namespace corvane::platform
