/*
 * Holds the process's one spawn lock, built on first use.
 */
#include "platform/linux/spawn_lock.h"

namespace corvane::platform {

std::shared_mutex& spawn_lock() {
  static std::shared_mutex lock;
  return lock;
}

}  // namespace corvane::platform
