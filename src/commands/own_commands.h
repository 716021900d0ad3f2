#pragma once
// The launcher's own commands as entries of the command table: their names,
// argument decoding and where each body runs. Besides download_and_run,
// run_file, uninstall_app and the shared sign-in pair, the page steers
// downloads through pause_download, cancel_download, partial_download, download_state (how a
// download stands, for a reloaded page) and set_download_limit; see
// docs/commands.md.
#include <memory>

#include "commands/command_table.h"
#include "commands/event_sink.h"

namespace corvane::commands {

// `events` receives the download events (event_sink.h) while downloads wait and run.
CommandTable own_commands(std::shared_ptr<EventSink> events);

}  // namespace corvane::commands
