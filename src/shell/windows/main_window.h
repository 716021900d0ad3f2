#pragma once
// The launcher's one top-level window on Windows, labelled "main": a native
// Win32 window with the configured title, size and limits in logical pixels
// (scaled by the monitor's DPI), centred at creation, with the application
// icon. The WebView2 control that shows the page is its only child.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

namespace corvane::shell::win {

struct WindowSettings {
  std::wstring title;
  int width;  // inner size, logical pixels
  int height;
  int min_width;
  int min_height;
};

// What the window tells its content. Each may be empty.
struct WindowEvents {
  std::function<void(RECT client)> resized;  // also when minimised (empty) and restored
  // The window was minimised or hidden (false), or is on screen again (true).
  // Sent once per change, before `resized` for the same change.
  std::function<void(bool shown)> shown_changed;
  std::function<void()> moved;
  std::function<void()> activated;
  std::function<void()> deactivated;
  // The shell made the window's taskbar button (also after Explorer restarted).
  std::function<void()> taskbar_button_created;
  // The user or the system asked the window to close: the content lets go of
  // the window here, before it is destroyed.
  std::function<void()> closing;
};

class MainWindow {
 public:
  static Result<std::unique_ptr<MainWindow>> create(const WindowSettings& settings, WindowEvents events = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }

  // Keyboard focus for a second launch: nothing is restored, shown or moved.
  void focus() const;

  // Runs `task` on this window's thread once the current message and
  // everything queued before it have been handled. False (and the task
  // dropped) when the window is gone.
  bool post(std::function<void()> task) const;

  // Runs the message loop until the window is closed; returns the exit status.
  static int run_message_loop();

 private:
  MainWindow(const WindowSettings& settings, WindowEvents events)
      : settings_(settings), events_(std::move(events)) {}
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  SIZE outer_size(int inner_width, int inner_height, UINT dpi) const;
  void set_shown(bool shown);

  WindowSettings settings_;
  WindowEvents events_;
  HWND window_ = nullptr;
  // Whether the window is on screen: visible and not minimised. It starts
  // hidden, as CreateWindowExW leaves it.
  bool shown_ = false;
};

}  // namespace corvane::shell::win
