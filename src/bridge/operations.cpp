/*
 * Builds the command entries through which the page reaches the host's services, window and
 * subscriptions. window_operations() lays out most of the table, then has the process and updater
 * entries appended. A body answers with a Json value, null when there is nothing to tell, or with
 * an error, which TRY passes on early. Entries that run on the caller copy fixed text or refer to
 * the host's members; the updater entries run on workers and share ownership of the updater
 * instead.
 */
#include "bridge/operations.h"

#include <filesystem>

#include "commands/args.h"
#include "platform/final_path.h"
#include "platform/folders.h"

namespace corvane::bridge {
namespace {

// An absent list reaches the page as null, which it can tell from an empty list, sent as [].
Json optional_list(const std::optional<std::vector<std::string>>& list) {
  if (!list) return Json(nullptr);
  return Json(*list);
}

commands::Command on_caller(std::string name, commands::CommandBody body) {
  return {std::move(name), commands::RunsOn::caller, std::move(body)};
}

// The process operations act once their reply has gone out, so that the
// page hears the answer before the window closes or the launcher restarts.
void add_process_operations(commands::CommandTable& table, const HostServices& services,
                            WindowControl* const& window) {
  commands::Command exit =
      on_caller("process.exit", [](const Json&, std::string_view) -> Result<Json> { return Json(nullptr); });
  // Captures a reference to the host's pointer, not the pointer's value, so a window detached
  // before the reply has gone out is seen as null here and the exit is skipped.
  exit.after_reply = [&window](const Json& args) {
    int code = 0;
    // Only an integer is taken as the exit code: {"code": 3} exits with 3, while "3", 3.5 or no
    // code at all leaves 0.
    if (const auto it = args.find("code"); it != args.end() && it->is_number_integer()) code = it->get<int>();
    if (window) window->exit(code);
  };
  table.push_back(std::move(exit));
  commands::Command restart = on_caller(
      "process.restart", [](const Json&, std::string_view) -> Result<Json> { return Json(nullptr); });
  restart.after_reply = [&services](const Json&) {
    if (services.restart) services.restart();
  };
  table.push_back(std::move(restart));
}

void add_updater_operations(commands::CommandTable& table, const HostServices& services) {
  // The updater's operations block on the network and on the installer.
  // Each worker holds the updater, so closing the window mid-call cannot
  // destroy it under the worker.
  std::shared_ptr<update::Updater> updater = services.updater;
  // Both updater entries are in the table even without an updater; calling them then gives an
  // error that says so, not an unknown command.
  table.push_back(
      {"updater.check", commands::RunsOn::worker, [updater](const Json&, std::string_view) -> Result<Json> {
         if (updater == nullptr) return fail("updater not available");
         const auto found = TRY(updater->check());
         // An empty result is still a success and is sent as null; a check that failed has already
         // returned its error through TRY.
         return found ? *found : Json(nullptr);
       }});
  table.push_back({"updater.download_and_install", commands::RunsOn::worker,
                   [updater](const Json& args, std::string_view cmd) -> Result<Json> {
                     if (updater == nullptr) return fail("updater not available");
                     const auto handle = TRY(commands::u64_arg(args, cmd, "handle"));
                     return commands::to_reply(updater->download_and_install(handle, update::Progress{}));
                   }});
}

}  // namespace

// The entries keep these references after this function returns, so all three must name objects
// that live as long as the table, never temporaries or local copies.
commands::CommandTable window_operations(const HostServices& services, WindowControl* const& window,
                                         Subscriptions& subscriptions) {
  const auto text = [](std::string_view value) {
    // The value is copied into the entry, which therefore does not depend on the storage behind
    // the string_view.
    return
        [value = std::string(value)](const Json&, std::string_view) -> Result<Json> { return Json(value); };
  };
  commands::CommandTable table{
      on_caller("app.version", text(services.app.version)),
      on_caller("app.name", text(services.app.name)),
      on_caller("app.identifier", text(services.app.identifier)),
      on_caller("app.shell_version",
                [&window](const Json&, std::string_view) -> Result<Json> {
                  return Json(window ? window->shell_version() : std::string());
                }),

      on_caller("event.listen",
                [&subscriptions](const Json& args, std::string_view cmd) -> Result<Json> {
                  // TRY returns before listen() runs when the event name is missing or not a
                  // string, so a bad call registers nothing and uses up no id.
                  return Json(subscriptions.listen(TRY(commands::string_arg(args, cmd, "event"))));
                }),
      on_caller("event.unlisten",
                [&subscriptions](const Json& args, std::string_view cmd) -> Result<Json> {
                  const auto event = TRY(commands::string_arg(args, cmd, "event"));
                  // Both arguments are read before the subscription is touched. An id that is not
                  // registered changes nothing and still gets null, so unlistening twice does no
                  // harm.
                  subscriptions.unlisten(event, TRY(commands::u64_arg(args, cmd, "id")));
                  return Json(nullptr);
                }),

      on_caller("deep_link.get_current",
                [&services](const Json&, std::string_view) -> Result<Json> {
                  return optional_list(services.deep_links->current());
                }),

      on_caller("opener.open_url",
                [&services](const Json& args, std::string_view cmd) -> Result<Json> {
                  const auto url = TRY(commands::string_arg(args, cmd, "url"));
                  const auto with = TRY(commands::optional_string_arg(args, cmd, "with"));
                  // The URL rule is asked before the named application is looked at, so a refused
                  // URL gets the rule's refusal even when "with" is given. Only an allowed URL
                  // with "with" reaches the second error.
                  const auto allowed = app::allow_list::opener_url(url);
                  if (!allowed) return fail(app::allow_list::opener_refusal(url, with.value_or("")));
                  if (with) return fail("Opening with a named application is not supported");
                  // Opens the URL that the rule returned, not the page's own text.
                  return commands::to_reply(services.open_url(*allowed));
                }),
      on_caller(
          "opener.reveal",
          [&services](const Json& args, std::string_view cmd) -> Result<Json> {
            // Only what the launcher keeps in its own data folder is
            // shown, found where its links really lead.
            const auto path = TRY(commands::string_arg(args, cmd, "path"));
            const auto folder = TRY(platform::app_data_folder());
            // The last argument is the refusal text. The item that comes back, not the page's
            // path, is what gets shown, so the check and the file manager work on the same place.
            const auto item = TRY(platform::entry_inside(
                folder, path, platform::EntryKind::Any,
                "Not allowed to show " + path + ": only items in the launcher's data folder can be shown"));
            // Tested after the path, so a refused path gets the same answer whether or not this
            // shell can show files.
            if (!services.reveal) return fail("Showing files is not available");
            return commands::to_reply(services.reveal(item));
          }),

      on_caller("window.toggle_maximize",
                [&window](const Json&, std::string_view) -> Result<Json> {
                  // Without a window this does nothing, and the page still gets null as a success.
                  if (window) window->toggle_maximize();
                  return Json(nullptr);
                }),
  };

  add_process_operations(table, services, window);
  add_updater_operations(table, services);
  return table;
}

}  // namespace corvane::bridge
