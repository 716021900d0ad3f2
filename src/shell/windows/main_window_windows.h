#pragma once
// The launcher's one top-level window on Windows, labelled "main": a native
// Win32 window with the configured title, size and limits in logical pixels
// (scaled by the monitor's DPI), centred at creation, with the application
// icon. The WebView2 control that shows the page would be its only child.
#include <windows.h>

#include <memory>
#include <string>

#include "core/result.h"

namespace corvane::shell::win {

struct WindowSettings {
  std::wstring title = L"Corvane";
  int width = 1040;  // inner size, logical pixels
  int height = 680;
  int min_width = 900;
  int min_height = 600;
};

class MainWindow {
 public:
  static Result<std::unique_ptr<MainWindow>> create(const WindowSettings& settings);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }

  // Keyboard focus for a second launch: nothing is restored, shown or moved.
  void focus() const;

  // Runs the message loop until the window is closed; returns the exit status.
  static int run_message_loop();

 private:
  explicit MainWindow(const WindowSettings& settings) : settings_(settings) {}
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  SIZE outer_size(int inner_width, int inner_height, UINT dpi) const;

  WindowSettings settings_;
  HWND window_ = nullptr;
};

}  // namespace corvane::shell::win
