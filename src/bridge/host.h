#pragma once
// Decides and runs every call from the page: the launcher's own commands go
// to the dispatcher; everything else must pass the allow-list and then runs
// the facility operation. Each call gets exactly one reply, always delivered
// on the main thread.
#include <functional>
#include <memory>
#include <string_view>

#include "app/allow_list.h"
#include "app/deep_links.h"
#include "bridge/event_batch.h"
#include "bridge/events.h"
#include "bridge/window_control.h"
#include "commands/dispatcher.h"
#include "commands/event_sink.h"
#include "update/updater.h"

namespace corvane::bridge {

struct Facilities {
  DeepLinks* deep_links = nullptr;
  update::Updater* updater = nullptr;  // may be absent
  std::function<Result<void>(const std::string&)> open_url;
  std::function<void()> restart;
};

class Host final : public EventSink, public std::enable_shared_from_this<Host> {
 public:
  Host(Facilities facilities, WindowControl* window);

  // `text` is the raw message the page posted; `reply` gets the reply text.
  void handle_message(std::string_view text, const acl::Caller& caller,
                      std::function<void(std::string)> reply);

  // Sends an event to the page (any thread); events emitted close together
  // reach it together, in order.
  void emit(std::string_view event, const Json& payload) override;

  void page_reloaded() {
    subscriptions_.clear();
    pending_events_.clear();
  }
  void detach_window() { window_ = nullptr; }

 private:
  void operation(const std::string& name, const Json& args, Reply reply);

  Facilities facilities_;
  WindowControl* window_;
  Subscriptions subscriptions_;
  EventBatch pending_events_;
};

}  // namespace corvane::bridge
