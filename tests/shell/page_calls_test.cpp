// The front's half of a page call, whatever the transport: sender, size and
// UTF-8 checked, then the bridge decodes and runs it.
#include "shell/page_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
#include "shell/page_origin.h"

namespace corvane::shell {
namespace {

struct NoWindow final : bridge::WindowControl {
  void evaluate(const std::string&) override {}
  void toggle_maximize() override {}
  void focus() override {}
  void exit(int) override {}
  std::string shell_version() const override { return "test"; }
};

class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() {
    bridge::HostServices services;
    services.app = {"Corvane", "0.4.0", "com.corvane.app"};
    services.deep_links = &links;
    host = bridge::Host::create(std::move(services), &window);
  }

  // The one reply to a call, parsed. With no main loop running, the bridge's
  // hop to the main thread runs the reply at once.
  Json call(const std::string& sender, const std::string& text) {
    std::vector<std::string> replies;
    receive_call(*host, sender, text, [&](std::string reply) { replies.push_back(std::move(reply)); });
    EXPECT_EQ(replies.size(), 1u) << text.substr(0, 80);
    return replies.empty() ? Json() : Json::parse(replies.front());
  }

  app::DeepLinks links{"corvane"};
  NoWindow window;
  std::shared_ptr<bridge::Host> host;
};

TEST_F(PageCallsTest, OnlyAWellFormedCallFromTheOwnOriginRuns) {
  const std::string own = page_url("/catalogue");
  const std::string version = R"({"cmd":"app.version"})";
  // A call of exactly the limit, padded inside its arguments.
  std::string at_limit = R"({"cmd":"app.version","args":{"pad":""}})";
  at_limit.insert(at_limit.size() - 3, kMaxCallBytes - at_limit.size(), 'x');
  std::string over_limit = at_limit;
  over_limit.insert(over_limit.size() - 3, "x");
  struct Case {
    const char* what;
    std::string sender, text;
    const char* error;  // nullptr: the call runs
  } cases[] = {
      {"own page", own, version, nullptr},
      {"exactly 16 MiB", own, at_limit, nullptr},
      {"one byte more", own, over_limit, "malformed call: larger than 16 MiB"},
      {"a look-alike origin", std::string(page_origin()) + ".example.com/", version,
       "Command app.version not allowed by ACL"},
      {"a web view that knows no URL", "", version, "Command app.version not allowed by ACL"},
      {"an encoded surrogate", own, "{\"cmd\":\"\xED\xA0\x80\"}", "malformed call: not valid Unicode"},
      {"a stray byte", own, "{\"cmd\":\"app.version\xFF\"}", "malformed call: not valid Unicode"},
      {"not JSON, for the bridge to say", own, "{cmd:", "malformed call: not a JSON object"},
  };
  for (const auto& c : cases) {
    const Json reply = call(c.sender, c.text);
    if (c.error) {
      EXPECT_EQ(reply.value("err", ""), c.error) << c.what;
    } else {
      EXPECT_EQ(reply.value("ok", ""), "0.4.0") << c.what;
    }
  }
}

}  // namespace
}  // namespace corvane::shell
