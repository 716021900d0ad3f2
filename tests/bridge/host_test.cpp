#include "bridge/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery_script.h"
#include "host_fixture.h"

namespace corvane::bridge {
namespace {

TEST_F(HostTest, RoutesOwnCommandsAllowListedOperationsAndRefusals) {
  struct Case {
    std::string message;
    app::allow_list::Caller caller;
    std::string reply;
  };
  const std::string run_file_missing =
      R"({"err":"invalid args `path` for command `run_file`: command run_file missing required key path"})";
  const Case cases[] = {
      {R"({"cmd":"app.version"})", {"main", true}, R"({"ok":"0.4.0"})"},
      {R"({"cmd":"app.name","args":{}})", {"main", true}, R"({"ok":"Corvane"})"},
      {R"({"cmd":"deep_link.get_current","args":null})", {"main", true}, R"({"ok":null})"},
      // Own commands bypass the list, also from another window.
      {R"({"cmd":"run_file","args":{}})", {"main", true}, run_file_missing},
      {R"({"cmd":"run_file","args":{}})", {"second", true}, run_file_missing},
      // Names that are no command at all are not found; operations of a
      // listed group that are not granted are refused.
      {R"({"cmd":"Run_file","args":{}})", {"main", true}, R"({"err":"Command Run_file not found"})"},
      {R"({"cmd":"run_file ","args":{}})", {"main", true}, R"({"err":"Command run_file  not found"})"},
      {R"({"cmd":"shell.execute"})", {"main", true}, R"({"err":"Command shell.execute not found"})"},
      {R"({"cmd":"window.set_size","args":{"width":10}})",
       {"main", true},
       R"({"err":"Command window.set_size not allowed by ACL"})"},
      {R"({"cmd":"window.close"})", {"main", true}, R"({"err":"Command window.close not allowed by ACL"})"},
      {R"({"cmd":"app.version"})", {"second", true}, R"({"err":"Command app.version not allowed by ACL"})"},
      // A page from another origin gets nothing at all.
      {R"({"cmd":"run_file","args":{"path":"/bin/true"}})",
       {"main", false},
       R"({"err":"Command run_file not allowed by ACL"})"},
      // Listed, but not offered by this shell.
      {R"({"cmd":"menu.new"})", {"main", true}, R"({"err":"Command menu.new not found"})"},
      {R"(not json)", {"main", true}, R"({"err":"malformed call: not a JSON object"})"},
      {R"({"args":{}})", {"main", true}, R"({"err":"malformed call: missing command name"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(send(c.message, c.caller), c.reply) << c.message;
}

// The host tells a window operation by its name; the allow-list declares
// which operations may be granted. An operation in the table that the list
// lacks could never be called, and an own command named like an operation
// would pass through the list, so each entry must be on the list exactly
// when it is named like an operation.
TEST_F(HostTest, EveryOperationInTheTableIsOnTheAllowListAndNoOwnCommand) {
  for (const commands::Command& command : host->commands()) {
    EXPECT_EQ(app::allow_list::is_listed(command.name), app::allow_list::is_window_operation(command.name))
        << command.name;
  }
  EXPECT_NE(find_command(host->commands(), "app.version"), nullptr);
}

TEST_F(HostTest, OpenerKeepsToItsScope) {
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"https://corvane.example/"}})"), R"({"ok":null})");
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"mailto:help@corvane.example"}})"),
            R"({"ok":null})");
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"corvane://auth?token=x"}})"),
            R"({"err":"Not allowed to open url corvane://auth?token=x"})");
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"file:///etc/passwd","with":"xterm"}})"),
            R"({"err":"Not allowed to open url file:///etc/passwd with xterm"})");
  // What is opened is the URL as parsed and written again.
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"HTTPS://corvane.example/a\"b<c>"}})"),
            R"({"ok":null})");
  // White space or a control character anywhere, even where a browser would
  // drop it, refuses the URL.
  EXPECT_EQ(send(R"({"cmd":"opener.open_url","args":{"url":"https://corvane.example/\nx"}})"),
            "{\"err\":\"Not allowed to open url https://corvane.example/\\nx\"}");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://corvane.example/", "mailto:help@corvane.example",
                                              "https://corvane.example/a%22b%3Cc%3E"}));
}

TEST_F(HostTest, EventsReachThePageOnlyWhileSubscribed) {
  host->emit("url-received", Json::array({"corvane://a"}));
  EXPECT_TRUE(window.scripts.empty());

  EXPECT_EQ(send(R"({"cmd":"event.listen","args":{"event":"url-received"}})"), R"({"ok":1})");
  host->emit("url-received", Json::array({"corvane://a"}));
  host->emit("download-progress", Json{{"slug", "x"}});
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_EQ(delivered(window.scripts[0]), Json::parse(R"([["url-received",["corvane://a"]]])"));

  EXPECT_EQ(send(R"({"cmd":"event.unlisten","args":{"event":"url-received","id":1}})"), R"({"ok":null})");
  host->emit("url-received", Json::array({"corvane://b"}));
  EXPECT_EQ(window.scripts.size(), 1u);
}

// download-progress takes a path of its own, without a Json, to the same batch
// and the same page listeners, in the order the events were emitted.
TEST_F(HostTest, ProgressEventsJoinTheOtherEventsInOrder) {
  host->emit_progress({"quill", 1, 10, 1000});
  EXPECT_TRUE(window.scripts.empty());

  EXPECT_EQ(send(R"({"cmd":"event.listen","args":{"event":"download-progress"}})"), R"({"ok":1})");
  host->emit_progress({"quill", 1, 10, 1000});
  host->emit("download-progress", Json{{"slug", "quill"}, {"pct", 2}});
  host->emit_progress({"quill", 3, 30, 1000});
  // Taken out with a reply, which sends every queued event ahead of itself.
  send(R"({"cmd":"app.version"})");
  Json delivered_events = Json::array();
  for (const auto& script : window.scripts)
    for (const auto& event : delivered(script)) delivered_events.push_back(event);
  EXPECT_EQ(delivered_events,
            Json::parse(R"([["download-progress",{"slug":"quill","pct":1,"downloaded":10,"total":1000}],)"
                        R"(["download-progress",{"slug":"quill","pct":2}],)"
                        R"(["download-progress",{"slug":"quill","pct":3,"downloaded":30,"total":1000}]])"));
}

// The first event goes out at once; the next waits in the batch for the frame
// interval. A reply sent meanwhile must not overtake it: the page stops
// listening when the reply comes and would never see that event.
TEST_F(HostTest, AReplyArrivesAfterEveryEventEmittedBeforeIt) {
  EXPECT_EQ(send(R"({"cmd":"event.listen","args":{"event":"download-progress"}})"), R"({"ok":1})");
  host->emit("download-progress", Json{{"received", 1}});
  host->emit("download-progress", Json{{"received", 2}});

  size_t scripts_before_reply = 0;
  host->handle_message(R"({"cmd":"app.version"})", {"main", true},
                       [&](std::string) { scripts_before_reply = window.scripts.size(); });
  std::string delivered;
  for (const auto& script : window.scripts) delivered += script;
  EXPECT_NE(delivered.find(R"({"received":2})"), std::string::npos);
  EXPECT_EQ(scripts_before_reply, window.scripts.size());
}

TEST_F(HostTest, APageThatHasGoneGetsNoReplyAndNoEvents) {
  EXPECT_EQ(send(R"({"cmd":"event.listen","args":{"event":"url-received"}})"), R"({"ok":1})");

  // The page goes (its web process dies) while a call of its is running.
  window.on_shell_version = [this] { host->page_reset(); };
  std::vector<std::string> replies;
  host->handle_message(R"({"cmd":"app.shell_version"})", {"main", true},
                       [&](std::string text) { replies.push_back(std::move(text)); });
  EXPECT_TRUE(replies.empty());
  host->emit("url-received", Json::array({"corvane://a"}));
  EXPECT_TRUE(window.scripts.empty());

  // The page that replaces it is answered, and hears the events it subscribes to.
  window.on_shell_version = nullptr;
  EXPECT_EQ(send(R"({"cmd":"app.shell_version"})"), R"({"ok":"test"})");
  EXPECT_EQ(send(R"({"cmd":"event.listen","args":{"event":"url-received"}})"), R"({"ok":2})");
  host->emit("url-received", Json::array({"corvane://b"}));
  EXPECT_EQ(window.scripts.size(), 1u);
}

TEST_F(HostTest, CurrentUrlListFollowsAcceptedLaunches) {
  links.apply({"corvane", "corvane://auth?token=abc"});
  EXPECT_EQ(send(R"({"cmd":"deep_link.get_current"})"), R"({"ok":["corvane://auth?token=abc"]})");
  EXPECT_EQ(send(R"({"cmd":"window.toggle_maximize"})"), R"({"ok":null})");
  EXPECT_EQ(window.maximize_toggles, 1);
}

}  // namespace
}  // namespace corvane::bridge
