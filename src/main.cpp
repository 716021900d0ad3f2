// The process entry. Launcher puts the layers together: it runs the start-up
// sequence (single instance, URL scheme, updater), then the window with the
// bridge wired to it; main() runs it and waits for the workers to stop.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deep_links.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/url_rule.h"
#include "bridge/host.h"
#include "bridge/main_thread.h"
#include "commands/bridge_names.h"
#include "core/build_config.h"
#include "core/workers.h"
#include "platform/opener.h"
#include "platform/relaunch.h"
#include "platform/single_instance.h"
#include "shell/shell.h"
#include "update/updater.h"

namespace corvane {
namespace {

constexpr std::string_view kAutomationFlag = "--automation";

// Test builds accept a WebDriver session when started with --automation. The
// flag is taken out of the argument list so the command-line URL rule still
// sees a real launch's arguments; a release build treats it as any argument.
bool take_automation_flag(std::vector<std::string>& args) {
  if constexpr (!build::kAllowAutomation) return false;
  const auto it = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), kAutomationFlag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

class Launcher {
 public:
  explicit Launcher(std::vector<std::string> args) : args_(std::move(args)) {
    automation_ = take_automation_flag(args_);
  }

  int run() {
    app::startup::Sequence sequence;
    sequence
        .context([this]() -> Result<void> {
          settings_ = app::settings_from_build();
          deep_links_.emplace(std::string(settings_.scheme));
          return {};
        })
        .step("single instance", [this] { return claim_instance(); })
        .step("custom URL scheme",
              [this]() -> Result<app::startup::Next> {
                // No window listens yet at start, so only the current list matters.
                deep_links_->apply(args_);
                return app::startup::Next::Continue;
              })
        .step("updater", [this] { return create_updater(); })
        .run([this] { return run_window(); });
    const int status = sequence.execute(std::cerr);
    if (host_) host_->detach_window();
    // The instance is given up before the user reads a failure, so a start
    // made meanwhile is a first start of its own.
    instance_.reset();
    if (shell_) shell_->show_failure();
    shell_.reset();
    return status;
  }

 private:
  Result<app::startup::Next> claim_instance() {
    auto claim = platform::claim_single_instance(
        std::string(settings_.identifier), args_,
        [this](std::vector<std::string> args, std::string /*cwd*/) { on_second_launch(args); });
    if (claim.role == platform::InstanceRole::HandedOver) return app::startup::Next::ExitNow;
    instance_ = std::move(claim.guard);
    return app::startup::Next::Continue;
  }

  // Runs on the main thread for each later launch. The current directory it
  // sent is not used.
  void on_second_launch(const std::vector<std::string>& args) {
    if (auto urls = deep_links_->apply(args); urls && host_)
      host_->emit(commands::kUrlReceivedEvent, Json(*urls));
    if (shell_) shell_->focus();
  }

  Result<app::startup::Next> create_updater() {
    const app::UpdaterSettings& from_build = settings_.updater;
    update::Settings settings;
    settings.endpoints = {std::string(from_build.endpoint)};
    settings.pubkey = std::string(from_build.pubkey);
    settings.install_mode = std::string(from_build.install_mode);
    settings.allow_http_endpoints = from_build.allow_http;
    settings.current_version = std::string(settings_.version);
    settings.product_name = std::string(settings_.product_name);
    // Only the sign-in link reaches the installer (and the launcher it starts
    // again); any other argument could be read as one of its switches.
    if (auto link = app::sign_in_link_from_args(args_, settings_.scheme)) settings.startup_args = {*link};
    // Nothing needs closing by hand before an update ends the process: the
    // lock and the socket go with it, and the next first instance replaces a
    // stale socket file.
    updater_ = TRY(update::Updater::create(std::move(settings), [] {}));
    return app::startup::Next::Continue;
  }

  Result<int> run_window() {
    shell_ = shell::Shell::create({.window = settings_.window,
                                   .identifier = settings_.identifier,
                                   .assets = settings_.assets,
                                   .icon_rgba = settings_.icon_rgba,
                                   .automation = automation_});
    bridge::HostServices services;
    services.app = {settings_.product_name, settings_.version, settings_.identifier};
    services.deep_links = &*deep_links_;
    services.updater = updater_;
    services.open_url = [](const std::string& url) { return platform::open_with_default_handler(url); };
    services.reveal = [](const std::filesystem::path& item) {
      return platform::reveal_in_file_manager(item);
    };
    services.restart = [this] { restart(); };
    services.command_events_observer = shell_->taskbar_observer();
    host_ = bridge::Host::create(std::move(services), shell_.get());
    return shell_->run(host_);
  }

  // Starts a new copy of the launcher with the same arguments, then ends this
  // one. The single-instance lock is given up first so the new copy becomes
  // the first instance.
  void restart() {
    instance_.reset();
    if (auto started = platform::start_new_copy(args_); !started) {
      std::cerr << "restart failed: " << started.error() << '\n';
    }
    if (shell_) shell_->exit(0);
  }

  std::vector<std::string> args_;
  bool automation_ = false;
  app::Settings settings_{};
  std::optional<app::DeepLinks> deep_links_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::shared_ptr<update::Updater> updater_;
  std::unique_ptr<shell::Shell> shell_;
  std::shared_ptr<bridge::Host> host_;
};

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  // Before anything starts a thread (the single-instance listener, the
  // updater, the libraries' workers).
  corvane::shell::Shell::prepare_process();
  int status = 0;
  {
    corvane::Launcher launcher(std::vector<std::string>(argv, argv + argc));
    status = launcher.run();
  }
  // Downloads and update checks may still run: they are stopped and waited
  // for before the libraries' exit-time clean-up begins.
  return corvane::workers::end_process(status);
}
