// The update manifest: JSON body, the manifest's rules, and the choice of
// this build's download.
#include "update/manifest.h"

#include <string>

#include "check.h"
#include "update/rfc3339.h"
#include "update/semver.h"

namespace up = corvane::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = up::parse_manifest_body(fuzz::text(data, size));
  if (!body) return 0;
  const auto manifest = up::read_manifest(*body);
  if (!manifest) return 0;

  // The version and date kept are canonical: each reads back to itself.
  const std::string version = manifest->version.to_string();
  const auto reread = up::parse_version(version);
  FUZZ_CHECK(reread && reread->to_string() == version && up::compare(*reread, manifest->version) == 0);
  if (manifest->pub_date) FUZZ_CHECK(up::canonical_rfc3339(*manifest->pub_date) == *manifest->pub_date);
  FUZZ_CHECK(manifest->platforms.has_value() != manifest->single.has_value());

  const up::BuildIdentity builds[] = {
      {"linux", "x86_64", up::PackageKind::Deb},
      {"windows", "x86_64", up::PackageKind::Nsis},
      {"linux", "aarch64", std::nullopt},
  };
  for (const auto& build : builds) {
    const auto download = up::choose_download(*manifest, build);
    if (!download) continue;
    FUZZ_CHECK(!download->url.empty());
    if (manifest->single) {
      FUZZ_CHECK(download->url == manifest->single->url);
    } else {
      // Only a key this build asks for is ever taken.
      bool listed = false;
      for (const auto& key : up::platform_keys(build)) {
        const auto it = manifest->platforms->find(key);
        if (it != manifest->platforms->end()) {
          FUZZ_CHECK(it->second.url == download->url);
          listed = true;
          break;
        }
      }
      FUZZ_CHECK(listed);
    }
  }
  return 0;
}
