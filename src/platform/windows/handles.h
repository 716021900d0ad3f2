#pragma once
// Owning wrappers for Win32 handles, so that no logic path releases one by hand.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace corvane::platform::win {

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct KeyCloser {
  void operator()(HKEY k) const noexcept { RegCloseKey(k); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

}  // namespace corvane::platform::win
