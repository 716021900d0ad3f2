// The window operations the page may be granted (see app/allow_list): app
// information, event subscriptions, the URL list, the opener, the window,
// process control and the updater.
#include <filesystem>

#include "bridge/host.h"
#include "commands/args.h"
#include "platform/final_path.h"
#include "platform/folders.h"

namespace corvane::bridge {
namespace {

Json optional_list(const std::optional<std::vector<std::string>>& list) {
  if (!list) return Json(nullptr);
  return Json(*list);
}

commands::Command on_caller(std::string name, commands::CommandBody body) {
  return {std::move(name), commands::RunsOn::caller, std::move(body)};
}

}  // namespace

// Entries that run on the caller's thread are only ever run from
// handle_message on the main thread, so they may use the host directly.
commands::CommandTable Host::operations() {
  const auto text = [](std::string_view value) {
    return
        [value = std::string(value)](const Json&, std::string_view) -> Result<Json> { return Json(value); };
  };
  commands::CommandTable table{
      on_caller("app.version", text(services_.app.version)),
      on_caller("app.name", text(services_.app.name)),
      on_caller("app.identifier", text(services_.app.identifier)),
      on_caller("app.shell_version",
                [this](const Json&, std::string_view) -> Result<Json> {
                  return Json(window_ ? window_->shell_version() : std::string());
                }),

      on_caller("event.listen",
                [this](const Json& args, std::string_view cmd) -> Result<Json> {
                  return Json(subscriptions_.listen(TRY(commands::string_arg(args, cmd, "event"))));
                }),
      on_caller("event.unlisten",
                [this](const Json& args, std::string_view cmd) -> Result<Json> {
                  const auto event = TRY(commands::string_arg(args, cmd, "event"));
                  subscriptions_.unlisten(event, TRY(commands::u64_arg(args, cmd, "id")));
                  return Json(nullptr);
                }),

      on_caller("deep_link.get_current",
                [this](const Json&, std::string_view) -> Result<Json> {
                  return optional_list(services_.deep_links->current());
                }),

      on_caller("opener.open_url",
                [this](const Json& args, std::string_view cmd) -> Result<Json> {
                  const auto url = TRY(commands::string_arg(args, cmd, "url"));
                  const auto with = TRY(commands::optional_string_arg(args, cmd, "with"));
                  const auto allowed = app::acl::opener_url(url);
                  if (!allowed) return fail(app::acl::opener_refusal(url, with.value_or("")));
                  if (with) return fail("Opening with a named application is not supported");
                  return commands::to_reply(services_.open_url(*allowed));
                }),
      on_caller(
          "opener.reveal",
          [this](const Json& args, std::string_view cmd) -> Result<Json> {
            // Only what the launcher keeps in its own data folder is
            // shown, found where its links really lead.
            const auto path = TRY(commands::string_arg(args, cmd, "path"));
            const auto folder = TRY(platform::app_data_folder());
            const auto item = TRY(platform::entry_inside(
                folder, path, platform::EntryKind::Any,
                "Not allowed to show " + path + ": only items in the launcher's data folder can be shown"));
            if (!services_.reveal) return fail("Showing files is not available");
            return commands::to_reply(services_.reveal(item));
          }),

      on_caller("window.toggle_maximize",
                [this](const Json&, std::string_view) -> Result<Json> {
                  if (window_) window_->toggle_maximize();
                  return Json(nullptr);
                }),
  };

  commands::Command exit =
      on_caller("process.exit", [](const Json&, std::string_view) -> Result<Json> { return Json(nullptr); });
  exit.after_reply = [this](const Json& args) {
    int code = 0;
    if (const auto it = args.find("code"); it != args.end() && it->is_number_integer()) code = it->get<int>();
    if (window_) window_->exit(code);
  };
  table.push_back(std::move(exit));
  commands::Command restart = on_caller(
      "process.restart", [](const Json&, std::string_view) -> Result<Json> { return Json(nullptr); });
  restart.after_reply = [this](const Json&) {
    if (services_.restart) services_.restart();
  };
  table.push_back(std::move(restart));

  // The updater's operations block on the network and on the installer.
  // Each worker holds the updater, so closing the window mid-call cannot
  // destroy it under the worker.
  std::shared_ptr<update::Updater> updater = services_.updater;
  table.push_back(
      {"updater.check", commands::RunsOn::worker, [updater](const Json&, std::string_view) -> Result<Json> {
         if (updater == nullptr) return fail("updater not available");
         const auto found = TRY(updater->check());
         return found ? *found : Json(nullptr);
       }});
  table.push_back({"updater.download_and_install", commands::RunsOn::worker,
                   [updater](const Json& args, std::string_view cmd) -> Result<Json> {
                     if (updater == nullptr) return fail("updater not available");
                     const auto handle = TRY(commands::u64_arg(args, cmd, "handle"));
                     return commands::to_reply(updater->download_and_install(handle, update::Progress{}));
                   }});
  return table;
}

}  // namespace corvane::bridge
