#include "platform/windows/message_text.h"

#include <memory>
#include <string_view>

#include "platform/windows/wide.h"

namespace corvane::platform::win {
namespace {

struct LocalFreeDeleter {
  void operator()(wchar_t* buffer) const { LocalFree(buffer); }
};

}  // namespace

std::string message_text(DWORD code, HMODULE module) {
  wchar_t* raw = nullptr;
  const DWORD source = module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the parameter a pointer to the pointer.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      module, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreeDeleter> buffer(raw);
  if (length == 0 || !buffer) return {};
  std::string message = narrow(std::wstring_view(buffer.get(), length));
  // The table's messages end in a line break, which has no place inside one line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

}  // namespace corvane::platform::win
