#pragma once
#include <string>

#include "commands/event_sink.h"
#include "core/result.h"

namespace corvane {

struct DownloadArgs {
  std::string slug;
  std::string url;
  std::string token;
  std::string sha256;
  std::string file_name;
};

// Downloads into <app data>/apps/<slug>/<fileName>, emitting download-progress
// per chunk, verifies the digest, starts the file; answers the full path.
Result<std::string> download_and_run(EventSink& events, const DownloadArgs& args);

// Starts the file at `path` as a new process, without waiting for it.
Result<void> run_file(const std::string& path);

}  // namespace corvane
