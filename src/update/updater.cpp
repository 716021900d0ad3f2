#include "update/updater.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "crypto/minisign.h"
#include "platform/installer_start.h"
#include "update/check.h"
#include "update/diagnostics.h"
#include "update/download.h"
#include "update/endpoint.h"
#include "update/installer_command.h"
#include "update/placement.h"
#include "update/signed_version.h"

namespace corvane::update {
namespace {

// Removes an update folder that is not handed to an installer.
struct FolderRemoval {
  std::filesystem::path folder;
  ~FolderRemoval() {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// What the install needs of a found update; the page only holds its handle.
struct Pending {
  Download download;
  std::string version;
  Version offered;  // the manifest's version
};

class LauncherUpdater final : public Updater {
 public:
  LauncherUpdater(Settings settings, Version current, InstallMode mode, std::function<void()> before_exit)
      : settings_(std::move(settings)),
        current_(std::move(current)),
        mode_(mode),
        before_exit_(std::move(before_exit)) {}

  Result<std::optional<Json>> check() override {
    if (settings_.endpoints.empty()) return fail(std::string(kNoEndpoints));
    const auto found =
        TRY(check_for_update({settings_.endpoints, current_, current_build_identity(), user_agent()}));
    if (!found) return std::optional<Json>();

    const Manifest& manifest = found->manifest;
    std::uint64_t handle = 0;
    {
      std::lock_guard lock(mutex_);
      handle = next_handle_++;
      pending_[handle] = Pending{found->download, manifest.version.to_string(), manifest.version};
    }
    Json update = {
        {"handle", handle},
        {"currentVersion", settings_.current_version},
        {"version", manifest.version.to_string()},
        {"date", manifest.pub_date ? Json(*manifest.pub_date) : Json(nullptr)},
        {"body", manifest.notes ? Json(*manifest.notes) : Json(nullptr)},
        {"rawJson", manifest.raw},
    };
    return std::optional<Json>(std::move(update));
  }

  Result<void> download_and_install(std::uint64_t handle, const Progress& progress) override {
    Pending pending;
    {
      std::lock_guard lock(mutex_);
      const auto it = pending_.find(handle);
      if (it == pending_.end()) return fail("No update is known under the handle " + std::to_string(handle));
      pending = it->second;
    }
    const auto downloaded = TRY(download_update(pending.download.url, user_agent(), progress));
    const std::vector<std::uint8_t>& bytes = downloaded.bytes;
    // Nothing touches the disk until the signature holds, and until the
    // version it vouches for is the one offered and newer than this one.
    const auto key = TRY(crypto::minisign::decode_public_key(settings_.pubkey));
    const auto signature = TRY(crypto::minisign::decode_signature(pending.download.signature));
    TRY(crypto::minisign::verify(key, signature, bytes, downloaded.blake2b512));
    TRY(check_signed_version(signature.trusted_comment, pending.offered, current_));
    const auto kind = TRY(detect_installer_kind(bytes));
    if (kind != InstallerKind::Zip && !platform_starts(kind)) return fail(std::string(kInvalidFormat));

    const auto folder = TRY(create_update_folder(std::filesystem::temp_directory_path(),
                                                 settings_.product_name, pending.version));
    // Whatever stops the update from here on takes its folder with it.
    FolderRemoval removal{folder};
    const auto placed = TRY(place_installer(bytes, kind, folder, settings_.product_name, pending.version));
    if (!platform_starts(placed.kind)) return fail(std::string(kNotInArchive));

    const platform::InstallerStart start = installer_start(placed);
    // The launcher makes way only once the installer runs; a start that
    // fails leaves it open, and the page shows the system's text.
    if (auto started = platform::start_installer(start); !started) {
      write_diagnostic("failed to start the update installer: " + started.error());
      return fail(started.error());
    }
    removal.folder.clear();  // the installer reads from it now
    if (before_exit_) before_exit_();
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  std::string user_agent() const { return "corvane-updater/" + settings_.current_version; }

  platform::InstallerStart installer_start(const PlacedInstaller& placed) const {
    const auto& startup = settings_.startup_args;
    const auto& extra = settings_.installer_args;
    if (placed.kind == InstallerKind::Msi) {
      const char* root = std::getenv("SYSTEMROOT");
      const auto parameters = msi_parameters(mode_, placed.path, startup, extra);
      return {msiexec_program(root ? std::optional<std::string>(root) : std::nullopt), parameters,
              join_parameters(parameters)};
    }
    // The NSIS installer and a Linux installer take the same switches; only
    // the Windows command-line text needs the quoting.
    return {placed.path, nsis_parameters(mode_, startup, extra, false),
            join_parameters(nsis_parameters(mode_, startup, extra, true))};
  }

  Settings settings_;
  Version current_;
  InstallMode mode_;
  std::function<void()> before_exit_;
  std::mutex mutex_;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t next_handle_ = 1;
};

}  // namespace

Result<std::unique_ptr<Updater>> Updater::create(Settings settings, std::function<void()> before_exit) {
  TRY(validate_endpoints(settings.endpoints, settings.allow_http_endpoints));
  auto current = TRY(parse_version(settings.current_version));
  const auto mode = TRY(parse_install_mode(settings.install_mode));
  return std::unique_ptr<Updater>(
      new LauncherUpdater(std::move(settings), std::move(current), mode, std::move(before_exit)));
}

}  // namespace corvane::update
