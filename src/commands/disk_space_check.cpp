#include "commands/disk_space_check.h"

#include <filesystem>
#include <system_error>

#include "commands/disk_space.h"
#include "commands/partial_download.h"
#include "commands/path_component.h"
#include "net/http_client.h"
#include "net/policy.h"
#include "platform/disk_space.h"
#include "platform/folders.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;

// The file's length as the server tells it for a GET; none when the answer
// is not a success or names no length (a server that refuses HEAD, a body in
// chunks).
Result<std::optional<std::uint64_t>> remote_size(const DownloadArgs& args, std::string_view token_origin) {
  net::Request request{args.url, {}};
  request.method = net::Method::Head;
  if (net::may_carry_token(args.url, token_origin))
    request.headers.push_back({"Authorization", "Bearer " + args.token});
  std::optional<std::uint64_t> size;
  TRY(net::get(
      request,
      [&](const net::ResponseHead& head) -> Result<void> {
        if (net::is_success(head.status)) size = head.content_length;
        return {};
      },
      [](std::span<const std::uint8_t>) -> Result<void> { return {}; }));
  return size;
}

// The free space where the app folder is, or would be once created.
std::optional<std::uint64_t> free_space_at(fs::path folder) {
  std::error_code ec;
  while (!fs::exists(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
  const auto free = platform::free_disk_space(folder);
  return free ? std::optional(*free) : std::nullopt;
}

}  // namespace

Result<DiskSpaceCheck> check_disk_space(const DownloadArgs& args, std::string_view token_origin) {
  TRY(check_path_component("slug", args.slug));
  TRY(check_path_component("fileName", args.file_name));
  const fs::path app_folder = TRY(platform::app_data_folder()) / "apps" / args.slug;

  DiskSpaceCheck check;
  check.size = TRY(remote_size(args, token_origin));
  if (check.size) {
    const std::uint64_t kept = kept_bytes(app_folder, args.file_name, args.sha256);
    check.needed = *check.size > kept ? *check.size - kept : 0;
  }
  check.free = free_space_at(app_folder);
  check.kept = partial_bytes_on_disk(app_folder);
  check.enough = !check.size || !check.free || check_room(check.needed, *check.free).has_value();
  return check;
}

Json disk_space_reply(const DiskSpaceCheck& check) {
  const auto figure = [](const std::optional<std::uint64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
  };
  return Json{{"size", figure(check.size)},
              {"needed", check.needed},
              {"free", figure(check.free)},
              {"kept", check.kept},
              {"enough", check.enough}};
}

}  // namespace corvane::commands
