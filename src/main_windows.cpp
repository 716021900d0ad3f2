// Entry of the Windows program. The shared start-up drives a window shell with
// an embedded web view; on Windows that is WebView2, which this build does not
// have yet, so the Windows program runs the parts that exist without it: the
// single instance with its hand-over, the custom-scheme URL from the command
// line, and the main window with its event loop.
#include <windows.h>
// windows.h must come first.
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/build_config.h"
#include "platform/single_instance.h"
#include "platform/windows/wide.h"
#include "shell/windows/main_window_windows.h"

namespace {

std::vector<std::string> command_line() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(corvane::platform::win::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

// The URL a launch brings: only a lone argument whose scheme is the
// configured one (compared without regard to case, as URL parsing lower-cases it).
std::optional<std::string> scheme_url(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  const std::string& url = args[1];
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon != corvane::build::kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != corvane::build::kScheme[i]) return std::nullopt;
  }
  return url;
}

std::mutex url_lock;
std::optional<std::vector<std::string>> current_urls;
corvane::shell::win::MainWindow* main_window = nullptr;

void accept_urls(const std::vector<std::string>& args) {
  if (auto url = scheme_url(args)) {
    std::lock_guard lock(url_lock);
    current_urls = std::vector<std::string>{*url};
  }
}

}  // namespace

int main() {
  const auto args = command_line();
  auto claim = corvane::platform::claim_single_instance(
      std::string(corvane::build::kIdentifier), args, [](std::vector<std::string> later, std::string) {
        accept_urls(later);
        if (main_window) main_window->focus();
      });
  if (claim.role == corvane::platform::InstanceRole::HandedOver) return 0;
  accept_urls(args);

  auto window = corvane::shell::win::MainWindow::create({});
  if (!window) {
    std::fprintf(stderr, "Failed to setup app: %s\n", window.error().c_str());
    return 101;
  }
  main_window = window->get();
  const int status = corvane::shell::win::MainWindow::run_message_loop();
  main_window = nullptr;
  return status;
}
