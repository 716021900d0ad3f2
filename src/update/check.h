#pragma once
// The update check: fetch the manifest from the endpoints in order, read it,
// choose this build's download and compare versions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "update/build_identity.h"
#include "update/manifest.h"

namespace corvane::update {

inline constexpr std::string_view kNoValidRelease = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kHttpDownloadRefused = "An https manifest may not name an http update file";

struct CheckRequest {
  std::vector<std::string> endpoints;
  Version current_version;
  BuildIdentity identity;
  std::string user_agent;
};

struct FoundUpdate {
  Manifest manifest;
  Download download;
};

// None when an endpoint answers 204 or the manifest's version is not newer
// than the running one.
Result<std::optional<FoundUpdate>> check_for_update(const CheckRequest& request);

}  // namespace corvane::update
