#pragma once
// Decides and runs every call from the page through one command table: the
// launcher's own commands run for its own page; window operations must also
// pass the allow-list. Each call gets exactly one reply, always delivered on
// the main thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/allow_list.h"
#include "app/deep_links.h"
#include "bridge/event_batch.h"
#include "bridge/events.h"
#include "bridge/window_control.h"
#include "commands/command_table.h"
#include "commands/event_sink.h"
#include "update/updater.h"

namespace corvane::bridge {

// What the app.* operations report.
struct AppInfo {
  std::string_view name;
  std::string_view version;
  std::string_view identifier;
};

struct HostServices {
  AppInfo app;
  app::DeepLinks* deep_links = nullptr;
  std::shared_ptr<update::Updater> updater;                  // may be absent
  std::function<Result<void>(const std::string&)> open_url;  // a URL the opener's rule allowed
  // Shows an item that the reveal rule allowed (its final path) in the file manager.
  std::function<Result<void>(const std::filesystem::path&)> reveal;
  std::function<void()> restart;
  // Also sees every event the own commands send, on the thread that sends it
  // and whether or not the page listens (the window's taskbar button). May be
  // absent.
  std::shared_ptr<commands::EventSink> command_events_observer;
};

class Host final : public commands::EventSink, public std::enable_shared_from_this<Host> {
 public:
  static std::shared_ptr<Host> create(HostServices services, WindowControl* window);

  // `text` is the raw message the page posted; `reply` gets the reply text.
  void handle_message(std::string_view text, const app::allow_list::Caller& caller,
                      std::function<void(std::string)> reply);

  // Sends an event to the page (any thread); events emitted close together
  // reach it together, in order.
  void emit(std::string_view event, const Json& payload) override;
  // The same for download-progress, queued as plain numbers without a Json.
  void emit_progress(const commands::DownloadProgress& progress) override;

  // The page in the window has gone: it was reloaded or navigated, or its
  // web content process died. What belonged to it goes too: its event
  // subscriptions, the events queued for it, and the replies to its calls
  // still running, which are dropped when they come rather than handed to
  // the page that replaces it. Commands keep running. Main thread only.
  void page_reset();
  void detach_window() { window_ = nullptr; }
  // Every entry the page can call: the own commands and the operations.
  const commands::CommandTable& commands() const { return commands_; }

 private:
  Host(HostServices services, WindowControl* window);
  // Schedules the delivery of the batch when add() asked for one.
  void schedule_delivery(std::optional<std::chrono::milliseconds> delay);
  // The scheduled delivery of the batched events (main thread).
  void deliver_events();
  // The events still queued, sent ahead of a reply (main thread).
  void deliver_queued_events();

  HostServices services_;
  WindowControl* window_;
  Subscriptions subscriptions_;
  commands::CommandTable commands_;
  EventBatch pending_events_;
  // Counts the pages the window has shown; a reply is sent only while the
  // page that made the call is still there. Main thread only.
  std::uint64_t page_ = 0;
};

}  // namespace corvane::bridge
