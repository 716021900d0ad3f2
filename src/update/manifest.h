#pragma once
// Reading the update manifest (`latest.json`) and choosing this build's download.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "update/build_identity.h"
#include "update/semver.h"

namespace corvane::update {

struct Download {
  std::string url;
  std::string signature;  // Base64 of a minisign signature file
};

struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // canonical RFC 3339
  // Per-platform form when set; otherwise the single form's `url`/`signature`.
  std::optional<std::map<std::string, Download>> platforms;
  std::optional<Download> single;
  Json raw;
};

// A body read as JSON. `duplicate_key` names the first key that some object
// in it gives twice: the JSON itself is well formed, but such a manifest is
// refused as ambiguous.
struct ManifestBody {
  Json value;
  std::optional<std::string> duplicate_key;
};

// Fails with the JSON reader's message when the text is not JSON.
Result<ManifestBody> parse_manifest_body(std::string_view text);

// Applies the manifest's rules; fails with the reason the manifest is invalid.
Result<Manifest> read_manifest(const ManifestBody& body);

// The single form's download, or the first of the build's platform keys
// present in `platforms`.
Result<Download> choose_download(const Manifest& manifest, const BuildIdentity& identity);

}  // namespace corvane::update
