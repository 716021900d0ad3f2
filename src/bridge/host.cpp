#include "bridge/host.h"

#include <filesystem>
#include <thread>

#include "app/config.h"
#include "bridge/main_thread.h"
#include "bridge/protocol.h"
#include "commands/args.h"

namespace corvane::bridge {
namespace {

Result<Json> optional_list(const std::optional<std::vector<std::string>>& list) {
  if (!list) return Json(nullptr);
  return Json(*list);
}

Result<std::uint64_t> id_arg(const Json& args, std::string_view op, std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) {
    if (it == args.end()) {
      return fail("invalid args `" + std::string(key) + "` for command `" + std::string(op) + "`: command " +
                  std::string(op) + " missing required key " + std::string(key));
    }
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(op) +
                "`: " + type_mismatch(*it, "u64"));
  }
  return it->get<std::uint64_t>();
}

// Long operations (network, installers) run off the window thread.
void on_worker(Reply reply, std::function<Result<Json>()> work) {
  std::thread([reply = std::move(reply), work = std::move(work)] {
    Result<Json> result;
    try {
      result = work();
    } catch (const std::exception& e) {
      result = fail(e.what());
    }
    reply(std::move(result));
  }).detach();
}

}  // namespace

Host::Host(Facilities facilities, WindowControl* window)
    : facilities_(std::move(facilities)), window_(window) {}

void Host::handle_message(std::string_view text, const acl::Caller& caller,
                          std::function<void(std::string)> reply_text) {
  // Every reply, from whatever thread it comes, is sent on the main thread.
  Reply reply = [reply_text = std::move(reply_text)](Result<Json> result) {
    run_on_main([reply_text, text = encode_reply(result)] { reply_text(text); });
  };
  auto call = decode_call(text);
  if (!call) return reply(std::unexpected(call.error()));

  // A page from anywhere else (the web view followed a link to a web site)
  // gets no access to the host at all, not even the own commands.
  if (!caller.own_origin) return reply(fail("Command " + call->cmd + " not allowed by ACL"));

  if (dispatch(call->cmd, call->args, reply, shared_from_this())) return;
  if (auto allowed = acl::check(call->cmd, caller); !allowed) return reply(std::unexpected(allowed.error()));
  operation(call->cmd, call->args, std::move(reply));
}

void Host::operation(const std::string& name, const Json& args, Reply reply) {
  if (name == "app.version") return reply(Json(std::string(config::kVersion)));
  if (name == "app.name") return reply(Json(std::string(config::kProductName)));
  if (name == "app.identifier") return reply(Json(std::string(config::kIdentifier)));
  if (name == "app.shell_version") return reply(Json(window_ ? window_->shell_version() : std::string()));

  if (name == "event.listen") {
    auto event = string_arg(args, name, "event");
    if (!event) return reply(std::unexpected(event.error()));
    return reply(Json(subscriptions_.listen(*event)));
  }
  if (name == "event.unlisten") {
    auto event = string_arg(args, name, "event");
    if (!event) return reply(std::unexpected(event.error()));
    auto id = id_arg(args, name, "id");
    if (!id) return reply(std::unexpected(id.error()));
    subscriptions_.unlisten(*event, *id);
    return reply(Json(nullptr));
  }

  if (name == "deep_link.get_current") return reply(optional_list(facilities_.deep_links->current()));

  if (name == "opener.open_url") {
    auto url = string_arg(args, name, "url");
    if (!url) return reply(std::unexpected(url.error()));
    auto with = optional_string_arg(args, name, "with");
    if (!with) return reply(std::unexpected(with.error()));
    if (!acl::opener_url_allowed(*url)) return reply(fail(acl::opener_refusal(*url, with->value_or(""))));
    if (*with) return reply(fail("Opening with a named application is not supported"));
    auto opened = facilities_.open_url(*url);
    return reply(opened ? Result<Json>(Json(nullptr)) : std::unexpected(opened.error()));
  }
  if (name == "opener.reveal") {
    auto path = string_arg(args, name, "path");
    if (!path) return reply(std::unexpected(path.error()));
    // The desktop's file manager is shown the folder that holds the item.
    const auto folder = std::filesystem::path(*path).parent_path();
    auto opened = facilities_.open_url(folder.string());
    return reply(opened ? Result<Json>(Json(nullptr)) : std::unexpected(opened.error()));
  }

  if (name == "window.toggle_maximize") {
    if (window_) window_->toggle_maximize();
    return reply(Json(nullptr));
  }

  if (name == "process.exit") {
    int code = 0;
    if (const auto it = args.find("code"); it != args.end() && it->is_number_integer()) code = it->get<int>();
    reply(Json(nullptr));
    if (window_) window_->exit(code);
    return;
  }
  if (name == "process.restart") {
    reply(Json(nullptr));
    if (facilities_.restart) facilities_.restart();
    return;
  }

  if (name == "updater.check" || name == "updater.download_and_install") {
    update::Updater* updater = facilities_.updater;
    if (updater == nullptr) return reply(fail("updater not available"));
    if (name == "updater.check") {
      return on_worker(std::move(reply), [updater]() -> Result<Json> {
        auto found = updater->check();
        if (!found) return std::unexpected(found.error());
        return *found ? **found : Json(nullptr);
      });
    }
    auto handle = id_arg(args, name, "handle");
    if (!handle) return reply(std::unexpected(handle.error()));
    return on_worker(std::move(reply), [updater, handle = *handle]() -> Result<Json> {
      auto done = updater->download_and_install(handle, update::Progress{});
      if (!done) return std::unexpected(done.error());
      return Json(nullptr);
    });
  }

  // Granted operations this launcher's shell does not offer.
  reply(fail(command_not_found(name)));
}

void Host::emit(std::string_view event, const Json& payload) {
  if (!subscriptions_.has_listeners(event)) return;
  const auto delay = pending_events_.add(event, payload);
  if (!delay) return;  // a delivery is already scheduled and will take this one too
  auto deliver = [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    const std::string script = self->pending_events_.take_script();
    if (self->window_ && !script.empty()) self->window_->evaluate(script);
  };
  if (delay->count() == 0) return run_on_main(std::move(deliver));
  run_on_main_after(*delay, std::move(deliver));
}

}  // namespace corvane::bridge
