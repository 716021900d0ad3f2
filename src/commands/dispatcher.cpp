/*
 * Maps a command name to its body, decodes the JSON arguments that body needs, and turns its
 * result into a JSON reply. Downloads and uninstalls go through in_background() to a detached
 * thread, while the other commands run and reply on the calling thread before dispatch() returns.
 * Both routes end in answer(), which turns exceptions into error replies.
 */
#include "commands/dispatcher.h"

#include <exception>
#include <thread>

#include "commands/args.h"
#include "commands/download.h"
#include "commands/shared_auth.h"
#include "commands/uninstall.h"

namespace corvane {
namespace {

Result<Json> to_reply(const Result<void>& r) {
  if (!r) return std::unexpected(r.error());
  return Json(nullptr);
}

template <class T>
Result<Json> to_reply(const Result<T>& r) {
  if (!r) return std::unexpected(r.error());
  // The value's type picks the JSON type: a string path becomes a JSON string, a bool becomes true
  // or false.
  return Json(*r);
}

// Runs a body so that the call is answered exactly once, even when the body
// throws (an out-of-memory or a library exception must not leave the page
// waiting forever or, on a worker thread, end the process).
template <class Body>
void answer(const Reply& reply, Body&& body) {
  Result<Json> result;
  try {
    result = body();
  } catch (const std::exception& e) {
    result = fail(e.what());
  } catch (...) {
    result = fail("unexpected failure");
  }
  // Outside the try block, so an exception thrown by the reply itself cannot trigger a second
  // reply.
  reply(std::move(result));
}

Result<Json> run_download(const Json& args, EventSink& events) {
  constexpr std::string_view cmd = "download_and_run";
  DownloadArgs a;
  // The order decides which error is reported: with both url and token missing, the page hears
  // about url.
  for (auto [key, field] : {std::pair<std::string_view, std::string*>{"slug", &a.slug},
                            {"url", &a.url},
                            {"token", &a.token},
                            {"sha256", &a.sha256},
                            {"fileName", &a.file_name}}) {
    auto value = string_arg(args, cmd, key);
    if (!value) return std::unexpected(value.error());
    *field = std::move(*value);
  }
  return to_reply(download_and_run(events, a));
}

Result<Json> run_uninstall(const Json& args) {
  constexpr std::string_view cmd = "uninstall_app";
  auto slug = string_arg(args, cmd, "slug");
  if (!slug) return std::unexpected(slug.error());
  auto name = optional_string_arg(args, cmd, "name");
  if (!name) return std::unexpected(name.error());
  return to_reply(uninstall_app(*slug, *name));
}

// Background commands run on a thread of their own; nothing waits for it and
// nothing cancels it.
template <class Body>
void in_background(Reply reply, Body body) {
  // Without detach(), the temporary thread object would be destroyed while still joinable, which
  // terminates the process.
  std::thread([reply = std::move(reply), body = std::move(body)]() mutable { answer(reply, body); }).detach();
}

}  // namespace

bool dispatch(std::string_view name, const Json& args, Reply reply, std::shared_ptr<EventSink> events) {
  if (name == "download_and_run") {
    // args is copied and events is shared because the thread can outlive this call. name is a view
    // that may not last, so run_download() names the command itself.
    in_background(std::move(reply), [args, events] { return run_download(args, *events); });
  } else if (name == "uninstall_app") {
    in_background(std::move(reply), [args] { return run_uninstall(args); });
  } else if (name == "run_file") {
    answer(reply, [&]() -> Result<Json> {
      auto path = string_arg(args, name, "path");
      if (!path) return std::unexpected(path.error());
      return to_reply(run_file(*path));
    });
  } else if (name == "save_shared_auth") {
    answer(reply, [&]() -> Result<Json> {
      auto token = string_arg(args, name, "token");
      if (!token) return std::unexpected(token.error());
      return to_reply(save_shared_auth(*token));
    });
  } else if (name == "clear_shared_auth") {
    answer(reply, [] { return to_reply(clear_shared_auth()); });
  } else {
    return false;
  }
  // True means the call was taken, not that it succeeded or finished: a background reply may come
  // before or after this return.
  return true;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void dispatch_or_reject(std::string_view name, const Json& args, Reply reply,
                        std::shared_ptr<EventSink> events) {
  // dispatch() consumes the reply it is given even when it returns false, so a copy is kept for
  // the rejection.
  Reply kept = reply;
  if (!dispatch(name, args, std::move(reply), std::move(events))) kept(fail(command_not_found(name)));
}

}  // namespace corvane
