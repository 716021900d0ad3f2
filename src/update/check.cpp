#include "update/check.h"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "core/build_config.h"
#include "net/http_client.h"
#include "net/policy.h"
#include "update/diagnostics.h"
#include "update/endpoint.h"

namespace corvane::update {
namespace {

struct Answer {
  int status = 0;
  std::string body;
};

Result<Answer> fetch(const std::string& url, const std::string& user_agent) {
  Answer answer;
  net::Request request{url, {{"Accept", "application/json"}, {"User-Agent", user_agent}}};
  request.limits.max_body_bytes = build::kUpdateManifestMaxBytes;
  request.refuse_https_to_http = true;
  TRY(net::get(
      request,
      [&](const net::ResponseHead& head) -> Result<void> {
        answer.status = head.status;
        return {};
      },
      [&](std::span<const std::uint8_t> chunk) -> Result<void> {
        // Only a successful answer's body is read; others are dropped as they come.
        if (net::is_success(answer.status)) answer.body.append(chunk.begin(), chunk.end());
        return {};
      }));
  return answer;
}

bool is_https(std::string_view url) {
  constexpr std::string_view kScheme = "https:";
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

Result<std::optional<FoundUpdate>> check_for_update(const CheckRequest& request) {
  std::optional<std::string> remembered;
  std::optional<Manifest> manifest;
  std::string manifest_url;
  for (const auto& endpoint : request.endpoints) {
    const std::string url = expand_endpoint(endpoint, request.current_version.to_string(), request.identity);
    write_diagnostic("checking for updates " + without_secrets(url));
    auto answer = fetch(url, request.user_agent);
    if (!answer) {
      write_diagnostic("failed to check for updates: " + without_secrets(answer.error()));
      remembered = answer.error();
      continue;
    }
    if (!net::is_success(answer->status)) {
      write_diagnostic("update endpoint did not respond with a successful status code");
      continue;
    }
    if (answer->status == 204) {
      write_diagnostic("update endpoint returned 204 No Content");
      return std::optional<FoundUpdate>();
    }
    // A body that is not JSON at all ends the check; a JSON body that is not
    // a valid manifest only moves on to the next endpoint.
    auto body = parse_manifest_body(answer->body);
    if (!body) {
      write_diagnostic("failed to deserialize update response: " + without_secrets(body.error()));
      return fail(std::move(body.error()));
    }
    auto read = read_manifest(*body);
    if (!read) {
      write_diagnostic("failed to deserialize update response: " + without_secrets(read.error()));
      remembered = read.error();
      continue;
    }
    manifest = std::move(*read);
    manifest_url = url;
    remembered.reset();
    break;
  }
  if (remembered) return fail(*remembered);
  if (!manifest) return fail(std::string(kNoValidRelease));

  // The download is chosen even for a release that is not newer, so that a
  // manifest without this platform is reported whatever its version.
  auto download = TRY(choose_download(*manifest, request.identity));
  if (compare(manifest->version, request.current_version) <= 0) return std::optional<FoundUpdate>();
  // The signature proves the file, but a plain-http download would still
  // tell anyone on the way what is installed and let them stall or withhold it:
  // what came over https goes on over https, as redirects do.
  if (is_https(manifest_url) && !is_https(download.url)) return fail(std::string(kHttpDownloadRefused));
  return std::optional<FoundUpdate>(FoundUpdate{std::move(*manifest), std::move(download)});
}

}  // namespace corvane::update
