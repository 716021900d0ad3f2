#include "platform/memory_advice.h"

namespace corvane::platform {

// Large pages on Windows need a privilege that users do not hold.
void advise_large_buffer(void*, std::size_t) {}

}  // namespace corvane::platform
