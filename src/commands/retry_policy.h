#pragma once
// How a download cut by the network is tried again: a bounded number of
// times, with pauses that grow, so that a short drop is bridged at once and a
// longer one is waited out for about two minutes before the error reaches
// the user.
#include <chrono>
#include <vector>

namespace corvane::commands {

struct RetryPolicy {
  // The pause before each further try, in order; their count bounds the tries.
  std::vector<std::chrono::milliseconds> pauses;

  static RetryPolicy standard();
};

}  // namespace corvane::commands
