#pragma once
// Keeps written files and started programs apart. A program being started
// holds a copy of every descriptor of this process from the fork until its
// exec drops the close-on-exec ones. A file its writer closes in that window is
// still open for writing in the child, and starting that very file then fails
// with "Text file busy" (two downloads that finish together hit exactly this).
//
// Programs are started under the shared side of this lock, and written files
// are closed under the exclusive side: once close() returns, no child of ours
// still holds the file. Starting calls return only after the child's exec, so
// the lock is held for microseconds.
#include <shared_mutex>

namespace corvane::platform {

std::shared_mutex& spawn_lock();

}  // namespace corvane::platform
