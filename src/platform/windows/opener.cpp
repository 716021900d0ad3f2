#include "platform/opener.h"

#include "platform/windows/shell_open.h"
#include "platform/windows/wide.h"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target) {
  return win::shell_execute(win::widen(target), L"");
}

}  // namespace corvane::platform
