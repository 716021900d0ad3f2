#pragma once
// The window operations the page may be granted (see app/allow_list.h): app
// information, event subscriptions, the URL list, the opener, the window,
// process control and the updater. The host puts them in its command table
// beside the own commands.
#include "bridge/events.h"
#include "bridge/host.h"
#include "bridge/window_control.h"
#include "commands/command_table.h"

namespace corvane::bridge {

// The entries, working on what the host holds. `window` is the host's own
// pointer to its window, read at each call (the host clears it when the
// window goes). Entries that run on the caller's thread are only ever run
// from Host::handle_message on the main thread, so they use `services`,
// `window` and `subscriptions` directly; the table lives in the host and
// must not outlive it.
commands::CommandTable window_operations(const HostServices& services, WindowControl* const& window,
                                         Subscriptions& subscriptions);

}  // namespace corvane::bridge
