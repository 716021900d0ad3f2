#pragma once
// The window shell: one window, "main", with an embedded web view showing the
// launcher's own page, wired to the command bridge.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/assets.h"
#include "app/settings.h"
#include "bridge/host.h"
#include "bridge/main_thread.h"
#include "bridge/window_control.h"
#include "core/result.h"
#include "shell/taskbar_observer.h"

namespace corvane::shell {

struct Options {
  app::WindowSettings window;
  std::string_view identifier;  // names the web view's data folders
  const app::assets::Table* assets = nullptr;
  std::span<const std::uint8_t> icon_rgba;  // 32 x 32 pixels, RGBA
  bool automation = false;                  // accept a WebDriver session (test builds)
};

class Shell : public bridge::WindowControl {
 public:
  static std::unique_ptr<Shell> create(Options options);

  // Called first in main(), before any thread is started: sets what the
  // window's engine reads from the process's environment (Linux), which can
  // be changed safely only while no other thread runs.
  static void prepare_process();

  // Creates the main window and runs the event loop until it ends. Fails when
  // the window or its web view cannot be created.
  virtual Result<int> run(std::shared_ptr<bridge::Host> host) = 0;

  // Called after run() failed, once the failure is on standard error: shows
  // it where the user sees it, if standard error is not seen on this
  // platform. Returns when the user has read it.
  virtual void show_failure() {}

  // Watches the own commands' events for the window's taskbar button; the
  // host hands it every one (HostServices::command_events_observer).
  std::shared_ptr<TaskbarObserver> taskbar_observer() const { return taskbar_; }

 private:
  std::shared_ptr<TaskbarObserver> taskbar_ =
      TaskbarObserver::create([](std::function<void()> task) { bridge::run_on_main(std::move(task)); });
};

}  // namespace corvane::shell
