#pragma once
// The launcher's own commands as entries of the command table: their names,
// argument decoding and where each body runs. Beside the five the page acts
// through, download_state tells a reloaded page how a download it started
// before stands.
#include <memory>

#include "commands/command_table.h"
#include "commands/event_sink.h"

namespace corvane::commands {

// `events` receives download-progress while downloads run.
CommandTable own_commands(std::shared_ptr<EventSink> events);

}  // namespace corvane::commands
