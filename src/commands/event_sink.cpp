/*
 * Builds the JSON form of a progress event, which the default emit_progress passes to emit.
 */
#include "commands/event_sink.h"

namespace corvane::commands {

Json download_progress_json(const DownloadProgress& progress) {
  return {{"slug", progress.slug},
          {"pct", progress.pct},
          {"downloaded", progress.downloaded},
          {"total", progress.total}};
}

}  // namespace corvane::commands
