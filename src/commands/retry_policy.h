#pragma once
// How a download cut by the network is tried again: a bounded number of
// times, with pauses that grow, so that a short drop is bridged at once and a
// longer one is waited out for about two minutes before the error reaches
// the user.
#include <chrono>
#include <vector>

namespace corvane {

struct RetryPolicy {
  // The pause before each further try, in order; their count bounds the tries.
  std::vector<std::chrono::milliseconds> pauses;

  static RetryPolicy standard();
};

// Whether a transfer that ended this way is worth trying again: a connection
// refused, reset, stalled or cut short may come back; an answer the server
// meant (a status), a bad address, a refused certificate or a full disk do not.
enum class FailureKind { Network, Other };

}  // namespace corvane
