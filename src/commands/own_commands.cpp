#include "commands/own_commands.h"

#include "commands/args.h"
#include "commands/download.h"
#include "commands/shared_auth.h"
#include "commands/uninstall.h"

namespace corvane {
namespace {

// Arguments are decoded in the order of the command's table entry and the
// first bad one is the reply; decoding happens where the body runs.
Result<Json> run_download(const Json& args, EventSink& events) {
  constexpr std::string_view cmd = "download_and_run";
  DownloadArgs a;
  a.slug = TRY(string_arg(args, cmd, "slug"));
  a.url = TRY(string_arg(args, cmd, "url"));
  a.token = TRY(string_arg(args, cmd, "token"));
  a.sha256 = TRY(string_arg(args, cmd, "sha256"));
  a.file_name = TRY(string_arg(args, cmd, "fileName"));
  return to_reply(download_and_run(events, a));
}

Result<Json> run_uninstall(const Json& args) {
  constexpr std::string_view cmd = "uninstall_app";
  const auto slug = TRY(string_arg(args, cmd, "slug"));
  const auto name = TRY(optional_string_arg(args, cmd, "name"));
  return to_reply(uninstall_app(slug, name));
}

}  // namespace

CommandTable own_commands(std::shared_ptr<EventSink> events) {
  return {
      {"download_and_run", Access::own, RunsOn::worker,
       [events](const Json& args) -> Result<Json> { return run_download(args, *events); }},
      {"uninstall_app", Access::own, RunsOn::worker, run_uninstall},
      {"run_file", Access::own, RunsOn::caller,
       [](const Json& args) -> Result<Json> {
         return to_reply(run_file(TRY(string_arg(args, "run_file", "path"))));
       }},
      {"save_shared_auth", Access::own, RunsOn::caller,
       [](const Json& args) -> Result<Json> {
         return to_reply(save_shared_auth(TRY(string_arg(args, "save_shared_auth", "token"))));
       }},
      {"clear_shared_auth", Access::own, RunsOn::caller,
       [](const Json&) { return to_reply(clear_shared_auth()); }},
  };
}

}  // namespace corvane
