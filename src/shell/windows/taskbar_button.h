#pragma once
// The window's taskbar button: shows a TaskbarState through the shell's
// ITaskbarList3 (progress normal, paused or error at a percentage, or none)
// and flashes the button when the state starts asking for attention.
//
// The shell makes the button after the window exists and says so with the
// "TaskbarButtonCreated" message (again after Explorer restarts); the
// interface is made then, and the last state shown again. Until then states
// are only kept. Window thread only.
#include <windows.h>
// windows.h must come first.
#include <shobjidl.h>

#include <functional>

#include "shell/taskbar_progress.h"
#include "shell/windows/com_object.h"

namespace corvane::shell::win {

// How the button reaches the shell; tests give stand-ins.
struct TaskbarShell {
  // A new, initialised ITaskbarList3, or none when the shell has none.
  std::function<ComPtr<ITaskbarList3>()> taskbar_list;
  // Flashes the window's button until the window comes to the front.
  std::function<void(HWND)> flash;

  // CoCreateInstance(CLSID_TaskbarList) and FlashWindowEx.
  static TaskbarShell system();
};

class TaskbarButton {
 public:
  TaskbarButton(HWND window, TaskbarShell shell) : window_(window), shell_(std::move(shell)) {}

  // The window received "TaskbarButtonCreated".
  void created();
  void show(const TaskbarState& state);

 private:
  void show_progress();

  HWND window_;
  TaskbarShell shell_;
  ComPtr<ITaskbarList3> list_;
  TaskbarState shown_;
};

}  // namespace corvane::shell::win
