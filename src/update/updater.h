#pragma once
// The launcher's self-update: check the manifest, then download, verify and
// start the installer. One Updater per window; it keeps the found updates
// under handles for the window's life. Both operations block: the bridge runs
// them on a worker thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace corvane::update {

struct Settings {
  std::vector<std::string> endpoints;       // manifest URLs, tried in order
  std::string pubkey;                       // Base64 of a minisign public-key file
  std::string install_mode = "passive";     // "passive", "basicUi" or "quiet" (Windows installers)
  std::vector<std::string> installer_args;  // extra installer arguments, passed unchanged
  bool allow_http_endpoints = false;        // development builds only: build::kAllowHttpUpdater
  std::string current_version;              // SemVer text of the running launcher
  std::string product_name;                 // names the update folder and the installer file
  std::vector<std::string> startup_args;    // the launcher's arguments, program path excluded
};

// Progress of an update download: started (total length, if known), one call
// per received piece, finished. The page passes no listener today.
struct Progress {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::size_t chunk)> chunk;
  std::function<void()> finished;
};

class Updater {
 public:
  // Fails when an endpoint is not https (unless allowed), or when the version
  // or install mode cannot be read. `before_exit` is the window shell's
  // clean-up; it runs on the calling (worker) thread once the installer has
  // started, just before the process ends.
  static Result<std::unique_ptr<Updater>> create(Settings settings, std::function<void()> before_exit);
  virtual ~Updater() = default;

  // None, or the AvailableUpdate as the page receives it:
  // {"handle","currentVersion","version","date","body","rawJson"}.
  virtual Result<std::optional<Json>> check() = 0;

  // Does not return on success: the installer has been started and the
  // process ends with status 0. When the installer cannot be started, fails
  // with the system's text and the launcher goes on.
  virtual Result<void> download_and_install(std::uint64_t handle, const Progress& progress) = 0;
};

}  // namespace corvane::update
