#include "platform/single_instance.h"

#include <windows.h>

#include <string>

#include "platform/handover.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace corvane::platform {
namespace {

// Owns the mutex and the hidden message window of the first instance. Ending
// it releases both, so the next launch becomes a first instance again.
class WindowsSingleInstance final : public SingleInstance {
 public:
  WindowsSingleInstance(win::UniqueHandle mutex, std::wstring class_name, SecondLaunch on_second_launch)
      : mutex_(std::move(mutex)),
        class_name_(std::move(class_name)),
        on_second_launch_(std::move(on_second_launch)) {}

  ~WindowsSingleInstance() override {
    if (window_) DestroyWindow(window_);
    if (class_registered_) UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
    if (mutex_) ReleaseMutex(mutex_.get());
  }

  bool open_window(const std::wstring& title);

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  win::UniqueHandle mutex_;
  std::wstring class_name_;
  SecondLaunch on_second_launch_;
  bool class_registered_ = false;
  HWND window_ = nullptr;
};

bool WindowsSingleInstance::open_window(const std::wstring& title) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name_.c_str();
  class_registered_ = RegisterClassExW(&window_class) != 0;
  if (!class_registered_) return false;
  window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                            class_name_.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            window_class.hInstance, this);
  if (!window_) return false;
  // A message-only window would be invisible to FindWindowW, so the window is
  // an ordinary popup that cannot be seen, clicked or activated. It is created
  // as a popup already: an overlapped window would be grown to the minimum
  // size of a captioned window.
  SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  return true;
}

LRESULT CALLBACK WindowsSingleInstance::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      auto* self = reinterpret_cast<WindowsSingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (!data || data->dwData != kHandoverTag || !self) return FALSE;
      // Only the cbData bytes the system copied over may be read; the text
      // ends at its first NUL or there, whichever comes first.
      const std::string_view bytes =
          data->lpData ? std::string_view(static_cast<const char*>(data->lpData), data->cbData)
                       : std::string_view();
      auto handover = decode_handover(bytes);
      if (self->on_second_launch_) self->on_second_launch_(std::move(handover.args), std::move(handover.cwd));
      return TRUE;
    }
    case WM_DESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

std::string current_directory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring cwd(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, cwd.data());
  if (length == 0 || length >= needed) return {};
  cwd.resize(length);
  return win::narrow_exact(cwd).value_or(std::string());
}

// A running instance that does not answer within this time is taken as hung.
constexpr UINT kHandoverTimeoutMs = 5000;

// True when the running instance took the text in time.
bool hand_over(HWND receiver, const std::vector<std::string>& argv) {
  const std::string text = encode_handover(current_directory(), argv);
  COPYDATASTRUCT data{};
  data.dwData = kHandoverTag;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, kHandoverTimeoutMs, &answer) != 0;
}

}  // namespace

InstanceClaim claim_single_instance(const std::string& identifier, const std::vector<std::string>& argv,
                                    SecondLaunch on_second_launch) {
  const std::wstring base = win::widen(identifier);
  const std::wstring mutex_name = base + L"-sim";
  const std::wstring class_name = base + L"-sic";
  const std::wstring title = base + L"-siw";

  win::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, mutex_name.c_str()));
  const bool existed = !mutex || GetLastError() == ERROR_ALREADY_EXISTS;
  if (!existed) {
    auto instance =
        std::make_unique<WindowsSingleInstance>(std::move(mutex), class_name, std::move(on_second_launch));
    // Without its window the instance still runs; later launches then find
    // no receiver and start on their own.
    instance->open_window(title);
    return {InstanceRole::First, std::move(instance)};
  }
  if (HWND receiver = FindWindowW(class_name.c_str(), title.c_str()); receiver && hand_over(receiver, argv)) {
    return {InstanceRole::HandedOver, nullptr};
  }
  // Another instance is still starting, hangs without its window, or did not
  // answer in time: run beside it. The handle is closed so that it does not
  // keep the name alive.
  return {InstanceRole::Independent, nullptr};
}

}  // namespace corvane::platform
