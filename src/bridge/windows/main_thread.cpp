/*
 * Runs tasks on the main thread through a queue and a message-only window. run_on_main() queues a
 * task and posts kRunTasks, whose handler empties the queue; delayed tasks wait in a map until
 * their WM_TIMER arrives. prepare_main_thread() must run on the main thread to create the window,
 * and until then tasks from other threads just wait in the queue.
 */
#include "bridge/main_thread.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "bridge/windows/main_thread.h"

namespace corvane::bridge {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;
// Static initialisation runs on the thread that enters main().
const DWORD main_thread_id = GetCurrentThreadId();

// Guards pending and task_window. The main thread, the only one to set task_window, may read it
// without the lock.
std::mutex lock;
std::deque<std::function<void()>> pending;
HWND task_window = nullptr;
// Delayed tasks by timer id; touched on the main thread only.
std::map<UINT_PTR, std::function<void()>> timed;
UINT_PTR next_timer = 1;

void run_pending() {
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard guard(lock);
      if (pending.empty()) return;
      task = std::move(pending.front());
      pending.pop_front();
    }
    // Runs outside the lock, so other threads can go on queueing tasks while this one works.
    task();
  }
}

LRESULT CALLBACK task_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks) {
    run_pending();
    return 0;
  }
  if (message == WM_TIMER) {
    // Windows timers repeat until killed; each task is to run once.
    KillTimer(window, wparam);
    if (const auto it = timed.find(wparam); it != timed.end()) {
      auto task = std::move(it->second);
      timed.erase(it);
      task();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void win::prepare_main_thread() {
  if (task_window) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &task_window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"CorvaneMainThreadTasks";
  RegisterClassExW(&window_class);
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
  bool has_pending = false;
  {
    std::lock_guard guard(lock);
    task_window = window;
    // Tasks queued before the window existed posted no message, so one is posted for them all
    // below.
    has_pending = !pending.empty();
  }
  if (window && has_pending) PostMessageW(window, kRunTasks, 0, 0);
}

void run_on_main(std::function<void()> task) {
  if (GetCurrentThreadId() == main_thread_id) {
    task();
    return;
  }
  HWND window = nullptr;
  {
    std::lock_guard guard(lock);
    pending.push_back(std::move(task));
    // Queueing and reading the window under one lock means that either this call sees the window
    // or prepare_main_thread() sees the task; none is left without a message.
    window = task_window;
  }
  if (window) PostMessageW(window, kRunTasks, 0, 0);
}

void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  run_on_main([delay, task = std::move(task)]() mutable {
    const UINT_PTR id = next_timer++;
    // Raises short delays to the system's minimum of 10 ms: 3 becomes 10, 50 stays 50.
    const auto ms =
        static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(delay.count(), USER_TIMER_MINIMUM));
    if (task_window == nullptr || SetTimer(task_window, id, ms, nullptr) == 0) {
      task();  // no timer to be had: late is better than never
      return;
    }
    // Storing the task after SetTimer() is in time, because WM_TIMER is only handled once this
    // thread returns to its message loop.
    timed.emplace(id, std::move(task));
  });
}

}  // namespace corvane::bridge
