#include "shell/windows/main_window.h"

#include <memory>

#include "platform/os_error.h"

namespace corvane::shell::win {
namespace {

constexpr wchar_t kClassName[] = L"CorvaneMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr COLORREF kPageBackground = RGB(0x16, 0x16, 0x18);
// A task posted by post(): lparam owns a std::function<void()>.
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

int scale(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

UINT system_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

bool register_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = CreateSolidBrush(kPageBackground);
    window_class.lpszClassName = kClassName;
    // The application icon group (32512), in the sizes the shell asks for.
    window_class.hIcon = static_cast<HICON>(
        LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    window_class.hIconSm = static_cast<HICON>(
        LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(32512), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

// Sent by the shell once the window's taskbar button exists; its number is
// the system's for the name.
UINT taskbar_button_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

}  // namespace

SIZE MainWindow::outer_size(int inner_width, int inner_height, UINT dpi) const {
  RECT rect{0, 0, scale(inner_width, dpi), scale(inner_height, dpi)};
  AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(const WindowSettings& settings, WindowEvents events) {
  if (!register_class(&window_proc)) return fail(platform::last_os_error_text());
  std::unique_ptr<MainWindow> self(new MainWindow(settings, std::move(events)));
  const UINT dpi = system_dpi();
  const SIZE size = self->outer_size(settings.width, settings.height, dpi);
  // Centred on the primary monitor's work area; a display smaller than the
  // window does not shrink it.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + ((work.right - work.left) - size.cx) / 2;
  const int y = work.top + ((work.bottom - work.top) - size.cy) / 2;
  self->window_ = CreateWindowExW(kExStyle, kClassName, settings.title.c_str(), kStyle, x, y, size.cx,
                                  size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), self.get());
  if (!self->window_) return fail(platform::last_os_error_text());
  ShowWindow(self->window_, SW_SHOWNORMAL);
  UpdateWindow(self->window_);
  SetForegroundWindow(self->window_);
  return self;
}

MainWindow::~MainWindow() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void MainWindow::focus() const {
  SetForegroundWindow(window_);
  SetFocus(window_);
}

bool MainWindow::post(std::function<void()> task) const {
  auto owned = std::make_unique<Task>(std::move(task));
  if (!window_ || !PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  // The window procedure takes the task back from the message's LPARAM and
  // owns it from there; the analyzer cannot follow a pointer through an
  // integer and takes the hand-over for a leak.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  (void)owned.release();
  return true;
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
}

int MainWindow::run_message_loop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

void MainWindow::set_shown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (events_.shown_changed) events_.shown_changed(shown);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The user can shrink the window down to the minimum inner size, with
      // no upper limit.
      const UINT dpi = GetDpiForWindow(window_);
      const SIZE min = outer_size(settings_.min_width, settings_.min_height, dpi ? dpi : system_dpi());
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {min.cx, min.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the system's suggested frame
      // keeps the same logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      // Minimised, or back from the taskbar; a hidden window's size changes
      // nothing about whether it is seen.
      if (wparam == SIZE_MINIMIZED)
        set_shown(false);
      else if ((wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) && IsWindowVisible(window_))
        set_shown(true);
      RECT client{};
      GetClientRect(window_, &client);
      if (events_.resized) events_.resized(client);
      return 0;
    }
    case WM_SHOWWINDOW:
      // Sent before the visibility changes, so the new state is wparam's. A
      // window shown while minimised is still not on screen.
      set_shown(wparam != FALSE && !IsIconic(window_));
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_MOVE:
      if (events_.moved) events_.moved();
      return 0;
    case WM_ACTIVATE: {
      const auto& changed = LOWORD(wparam) == WA_INACTIVE ? events_.deactivated : events_.activated;
      if (changed) changed();
      return DefWindowProcW(window_, message, wparam, lparam);
    }
    case kRunTask: {
      const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
      if (*task) (*task)();
      return 0;
    }
    case WM_CLOSE:
      // The web view is closed while its parent window still exists, as
      // WebView2 asks; only then is the window destroyed.
      if (events_.closing) events_.closing();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY: {
      // Tasks still queued for this window would never run: freed here.
      MSG queued;
      while (PeekMessageW(&queued, window_, kRunTask, kRunTask, PM_REMOVE))
        delete reinterpret_cast<Task*>(queued.lParam);
      PostQuitMessage(0);
      return 0;
    }
    default:
      if (message == taskbar_button_created_message()) {
        if (events_.taskbar_button_created) events_.taskbar_button_created();
        return 0;
      }
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace corvane::shell::win
