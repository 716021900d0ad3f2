#include "shell/linux/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/os_error.h"

namespace corvane::shell {

Result<void> make_private_folder(const std::filesystem::path& folder) {
  const auto failed = [&](int code) {
    return fail("cannot create the folder " + folder.string() + ": " + platform::os_error_text(code));
  };
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return failed(error.value());
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return failed(errno);
  // Whether made just now (the umask may have taken more away) or found,
  // the folder ends up with exactly the owner's rights.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return failed(errno);
  if (!S_ISDIR(info.st_mode)) return failed(ENOTDIR);
  if ((info.st_mode & 07777) != S_IRWXU && ::chmod(folder.c_str(), S_IRWXU) != 0) return failed(errno);
  return {};
}

}  // namespace corvane::shell
