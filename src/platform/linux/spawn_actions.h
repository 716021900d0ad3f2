#pragma once
// What every program this process starts is given: descriptors 0-2 and
// nothing else. Libraries open descriptors without close-on-exec (libcurl's
// sockets, GLib's and WebKit's files), so a started app would otherwise keep
// another download's connection open, or a file the launcher reads, for as
// long as it runs.
#include <spawn.h>

namespace corvane::platform {

struct SpawnFileActions {
  posix_spawn_file_actions_t value;
  SpawnFileActions() {
    posix_spawn_file_actions_init(&value);
    posix_spawn_file_actions_addclosefrom_np(&value, 3);
  }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
};

}  // namespace corvane::platform
