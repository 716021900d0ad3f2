#include "bridge/host.h"

#include "bridge/main_thread.h"
#include "bridge/operations.h"
#include "bridge/protocol.h"
#include "commands/own_commands.h"

namespace corvane::bridge {
namespace {

// The own commands' events go to the observer, if any, and to the host while
// it exists; a download that outlives the window drops them.
class HostEvents final : public commands::EventSink {
 public:
  HostEvents(std::weak_ptr<Host> host, std::shared_ptr<commands::EventSink> observer)
      : host_(std::move(host)), observer_(std::move(observer)) {}
  void emit(std::string_view event, const Json& payload) override {
    if (observer_) observer_->emit(event, payload);
    if (auto host = host_.lock()) host->emit(event, payload);
  }
  void emit_progress(const commands::DownloadProgress& progress) override {
    if (observer_) observer_->emit_progress(progress);
    if (auto host = host_.lock()) host->emit_progress(progress);
  }

 private:
  std::weak_ptr<Host> host_;
  std::shared_ptr<commands::EventSink> observer_;
};

}  // namespace

std::shared_ptr<Host> Host::create(HostServices services, WindowControl* window) {
  std::shared_ptr<Host> host(new Host(std::move(services), window));
  host->commands_ =
      commands::own_commands(std::make_shared<HostEvents>(host, host->services_.command_events_observer));
  for (auto& operation : window_operations(host->services_, host->window_, host->subscriptions_))
    host->commands_.push_back(std::move(operation));
  return host;
}

Host::Host(HostServices services, WindowControl* window) : services_(std::move(services)), window_(window) {}

void Host::handle_message(std::string_view text, const app::allow_list::Caller& caller,
                          std::function<void(std::string)> reply_text) {
  // Every reply, from whatever thread it comes, is sent on the main thread,
  // only to the page that made the call, and after every event emitted before
  // it: the events still waiting in the batch go first (a caller that stops
  // listening on the reply would miss them otherwise).
  commands::Reply reply = [reply_text = std::move(reply_text), weak = weak_from_this(),
                           page = page_](Result<Json> result) {
    run_on_main([reply_text, weak, page, text = encode_reply(result)] {
      const auto self = weak.lock();
      if (self && self->page_ != page) return;
      if (self) self->deliver_queued_events();
      reply_text(text);
    });
  };
  auto call = decode_call(text);
  if (!call) return reply(std::unexpected(call.error()));

  // A page from anywhere else (the web view followed a link to a web site)
  // gets no access to the host at all, not even the own commands.
  if (!caller.own_origin) return reply(fail(app::allow_list::refusal(call->cmd)));

  // Window operations ("window.close") are told by their name and are the
  // allow-list's to refuse, whether this shell offers them or not; any other
  // name is one of the own commands or unknown.
  if (app::allow_list::is_window_operation(call->cmd)) {
    if (auto allowed = app::allow_list::check(call->cmd, caller); !allowed)
      return reply(std::unexpected(allowed.error()));
  }
  const commands::Command* command = commands::find_command(commands_, call->cmd);
  if (command == nullptr) return reply(fail(commands::command_not_found(call->cmd)));
  commands::run_command(*command, std::move(call->args), std::move(reply));
}

void Host::page_reset() {
  ++page_;
  subscriptions_.clear();
  pending_events_.clear();
}

void Host::emit(std::string_view event, const Json& payload) {
  if (!subscriptions_.has_listeners(event)) return;
  schedule_delivery(pending_events_.add(event, payload));
}

void Host::emit_progress(const commands::DownloadProgress& progress) {
  if (!subscriptions_.has_listeners(commands::kDownloadProgressEvent)) return;
  schedule_delivery(pending_events_.add_progress(progress));
}

void Host::schedule_delivery(std::optional<std::chrono::milliseconds> delay) {
  if (!delay) return;  // a delivery is already scheduled and will take this one too
  auto deliver = [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deliver_events();
  };
  if (delay->count() == 0) return run_on_main(std::move(deliver));
  run_on_main_after(*delay, std::move(deliver));
}

void Host::deliver_events() {
  const std::string script = pending_events_.take_script();
  if (window_ && !script.empty()) window_->evaluate(script);
}

void Host::deliver_queued_events() {
  const std::string script = pending_events_.take_queued();
  if (window_ && !script.empty()) window_->evaluate(script);
}

}  // namespace corvane::bridge
