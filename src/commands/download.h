#pragma once
#include <string>

#include "commands/event_sink.h"
#include "commands/retry_policy.h"
#include "commands/speed_limit.h"
#include "commands/stop_switch.h"
#include "core/build_config.h"
#include "core/result.h"

namespace corvane::commands {

struct DownloadArgs {
  std::string slug;
  std::string url;
  std::string token;
  std::string sha256;
  std::string file_name;
};

struct DownloadOptions {
  // Pauses before further tries after the network cut a transfer; none by
  // default (the command passes the standard policy).
  RetryPolicy retry{};
  // Flipped by cancel_download; none when nothing can stop the call.
  StopSwitch* stop = nullptr;
  // The service whose session token the call carries: the token is sent
  // only to this origin (net::may_carry_token); a download from anywhere
  // else is made without it.
  std::string token_origin{build::kServiceBaseUrl};
  // The user's speed limit, which paces every chunk; none when unlimited.
  SpeedLimit* limit = nullptr;
};

// The replies of a download that the page stopped.
inline constexpr std::string_view kDownloadPaused = "Download paused";
inline constexpr std::string_view kDownloadCancelled = "Download cancelled";

// Downloads into <app data>/apps/<slug>/<fileName>, emitting download-progress
// per chunk, verifies the digest, starts the file; answers the full path.
// What an interrupted call received is kept and resumed by the next call for
// the same file and digest (partial_download.h).
Result<std::string> download_and_run(EventSink& events, const DownloadArgs& args,
                                     const DownloadOptions& options = {});

// Starts the file at `path` as a new process, without waiting for it: only
// a regular file inside <app data>/apps, after every ".." and link is
// resolved (platform/final_path.h).
Result<void> run_file(const std::string& path);

}  // namespace corvane::commands
