// The sign-in file that installed apps read. Its place and its exact bytes are
// what those apps rely on: compact JSON, "savedAt" then "token".
#include "commands/shared_auth.h"

#include <chrono>
#include <filesystem>
#include <span>
#include <system_error>

#include "commands/shared_auth_content.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/staged_file.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;

Result<fs::path> shared_auth_file() { return TRY(platform::shared_auth_base()) / "Corvane" / "auth.json"; }

std::uint64_t seconds_since_epoch() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

Result<void> save_shared_auth(const std::string& token) {
  const fs::path path = TRY(shared_auth_file());
  TRY(platform::create_folders(path.parent_path()));

  // A copy staged by a save that never finished (the launcher ended inside
  // it) holds a token; nothing else would ever remove it. Saves and clears
  // all run on the window's thread, so none is being written now.
  platform::remove_staged_files(path.parent_path());

  const std::string content = shared_auth_content(seconds_since_epoch(), token);
  // The file holds a session token, so only its owner may read it. It is
  // written beside the old one and renamed over it, so that a reader sees
  // either the old file or the whole new one, never an empty or cut one.
  auto file = TRY(platform::StagedFile::create(path, platform::FileAccess::OwnerOnly));
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  TRY(file.write_all(bytes));
  return file.commit();
}

Result<void> clear_shared_auth() {
  const fs::path path = TRY(shared_auth_file());
  platform::remove_staged_files(path.parent_path());
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) {
    fs::remove(path, ec);
    if (ec) return fail(platform::os_error_text(ec.value()));
  }
  return {};
}

}  // namespace corvane::commands
