#include "shell/page_origin.h"

namespace corvane::shell {

// A custom scheme of the launcher's own (registered secure and CORS-enabled
// in page_adapter.cpp), apart from the deep-link scheme "corvane".
std::string_view page_origin() { return "corvane-app://localhost"; }

}  // namespace corvane::shell
