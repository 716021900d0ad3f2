#include "commands/retry_policy.h"

namespace corvane::commands {

// Five more tries after 2, 4, 8, 16 and 32 seconds: a little over a minute of
// pauses, and with the stall limit of the transfers themselves about two
// minutes before a dead network is reported.
RetryPolicy RetryPolicy::standard() {
  using std::chrono::seconds;
  return {{seconds(2), seconds(4), seconds(8), seconds(16), seconds(32)}};
}

}  // namespace corvane::commands
