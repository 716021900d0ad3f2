// The process entry: runs the start-up sequence and nothing else.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/assets.h"
#include "app/build_config.h"
#include "app/config.h"
#include "app/deep_links.h"
#include "app/startup.h"
#include "app/window_icon.h"
#include "bridge/host.h"
#include "bridge/main_thread.h"
#include "platform/opener.h"
#include "platform/relaunch.h"
#include "platform/single_instance.h"
#include "shell/shell.h"
#include "update/updater.h"

namespace corvane {
namespace {

constexpr std::string_view kAutomationFlag = "--automation";
constexpr std::string_view kUrlReceivedEvent = "deep-link://new-url";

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
    startup::Sequence sequence;
    sequence.add_facility("single instance", [this] { return claim_instance(); })
        .add_facility("custom URL scheme",
                      [this]() -> Result<startup::Next> {
                        // No window listens yet at start, so only the current list matters.
                        deep_links_.apply(args_);
                        return startup::Next::Continue;
                      })
        .add_facility("opener", [] { return Result<startup::Next>(startup::Next::Continue); })
        .add_facility("updater", [this] { return create_updater(); })
        .add_facility("process control", [] { return Result<startup::Next>(startup::Next::Continue); })
        .setup([] { return Result<void>{}; })
        // The own commands reach commands::dispatch() through the bridge host.
        .dispatcher([] {})
        .context([this]() -> Result<void> {
          assets_ = &assets::embedded();
          return {};
        })
        .run([this] { return run_window(); });
    const int status = sequence.execute(std::cerr);
    if (host_) host_->detach_window();
    shell_.reset();
    instance_.reset();
    return status;
  }

 private:
  Result<startup::Next> claim_instance() {
    auto claim = platform::claim_single_instance(
        std::string(config::kIdentifier), args_,
        [this](std::vector<std::string> args, std::string /*cwd*/) { on_second_launch(args); });
    if (claim.role == platform::InstanceRole::HandedOver) return startup::Next::ExitNow;
    instance_ = std::move(claim.guard);
    return startup::Next::Continue;
  }

  // Runs on the main thread for each later launch. The current directory it
  // sent is not used.
  void on_second_launch(const std::vector<std::string>& args) {
    if (auto urls = deep_links_.apply(args); urls && host_) host_->emit(kUrlReceivedEvent, Json(*urls));
    if (shell_) shell_->focus();
  }

  Result<startup::Next> create_updater() {
    const Json section = config::updater_section();
    update::Settings settings;
    settings.endpoints = section["endpoints"].get<std::vector<std::string>>();
    settings.pubkey = section["pubkey"].get<std::string>();
    settings.install_mode = section["windows"]["installMode"].get<std::string>();
    settings.allow_http_endpoints = build::kAllowHttpUpdater;
    settings.current_version = std::string(config::kVersion);
    settings.product_name = std::string(config::kProductName);
    settings.startup_args.assign(args_.begin() + (args_.empty() ? 0 : 1), args_.end());
    // Nothing needs closing by hand before an update ends the process: the
    // lock and the socket go with it, and the next first instance replaces a
    // stale socket file.
    auto updater = update::Updater::create(std::move(settings), [] {});
    if (!updater) return std::unexpected(updater.error());
    updater_ = std::move(*updater);
    return startup::Next::Continue;
  }

  Result<int> run_window() {
    shell_ = shell::Shell::create({assets_, window_icon_rgba(), automation_});
    bridge::Facilities facilities;
    facilities.deep_links = &deep_links_;
    facilities.updater = updater_;
    facilities.open_url = [](const std::string& url) { return platform::open_with_default_handler(url); };
    facilities.restart = [this] { restart(); };
    host_ = std::make_shared<bridge::Host>(std::move(facilities), shell_.get());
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
  DeepLinks deep_links_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::shared_ptr<update::Updater> updater_;
  const assets::Table* assets_ = nullptr;
  std::unique_ptr<shell::Shell> shell_;
  std::shared_ptr<bridge::Host> host_;
};

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  corvane::Launcher launcher(std::vector<std::string>(argv, argv + argc));
  return launcher.run();
}
