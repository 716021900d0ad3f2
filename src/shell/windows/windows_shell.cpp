// The window shell on Windows. The page's web view would be WebView2, which
// this build does not have: the shell runs the native window "main" with its
// event loop, focus, maximise and exit, and page scripts have nowhere to run.
#include <windows.h>

#include "bridge/windows/main_thread_windows.h"
#include "shell/shell.h"
#include "shell/windows/main_window_windows.h"

namespace corvane::shell {
namespace {

class WindowsShell final : public Shell {
 public:
  explicit WindowsShell(Options options) : options_(options) {}

  Result<int> run(std::shared_ptr<bridge::Host> host) override {
    host_ = std::move(host);
    bridge::win::prepare_main_thread();
    auto window = win::MainWindow::create({});
    if (!window) return fail(window.error());
    window_ = std::move(*window);
    const int status = win::MainWindow::run_message_loop();
    window_.reset();
    return exit_code_ ? *exit_code_ : status;
  }

  // Without a web view there is no page to run scripts in.
  void evaluate(const std::string&) override {}

  void toggle_maximize() override {
    if (window_) ShowWindow(window_->handle(), IsZoomed(window_->handle()) ? SW_RESTORE : SW_MAXIMIZE);
  }

  void focus() override {
    if (window_) window_->focus();
  }

  void exit(int code) override {
    exit_code_ = code;
    PostQuitMessage(code);
  }

  std::string shell_version() const override { return "win32"; }

 private:
  Options options_;
  std::shared_ptr<bridge::Host> host_;
  std::unique_ptr<win::MainWindow> window_;
  std::optional<int> exit_code_;
};

}  // namespace

std::unique_ptr<Shell> Shell::create(Options options) { return std::make_unique<WindowsShell>(options); }

}  // namespace corvane::shell
