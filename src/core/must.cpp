/*
 * Ends the process through abort, which skips destructors and exit handlers, after printing what
 * failed.
 */
#include "core/must.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

void must(bool ok, std::string_view what) noexcept {
  if (ok) return;
  std::fprintf(stderr, "Corvane cannot go on: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace corvane
