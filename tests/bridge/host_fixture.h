#pragma once
// A host wired to a window and services that only record what they are asked,
// shared by the bridge's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/host.h"

namespace corvane::bridge {

struct FakeWindow final : WindowControl {
  std::vector<std::string> scripts;
  int maximize_toggles = 0;
  std::function<void()> on_shell_version;
  void evaluate(const std::string& script) override { scripts.push_back(script); }
  void toggle_maximize() override { ++maximize_toggles; }
  void focus() override {}
  void exit(int) override {}
  std::string shell_version() const override {
    if (on_shell_version) on_shell_version();
    return "test";
  }
};

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    HostServices f;
    f.app = {"Corvane", "0.4.0", "com.corvane.app"};
    f.deep_links = &links;
    f.open_url = [this](const std::string& url) -> Result<void> {
      opened.push_back(url);
      return {};
    };
    f.reveal = [this](const std::filesystem::path& item) -> Result<void> {
      revealed.push_back(item);
      return {};
    };
    host = Host::create(std::move(f), &window);
  }

  // Sends one message as the page would and returns the reply text. With no
  // main loop running, the hop to the main thread runs the reply at once.
  std::string send(const std::string& message, app::allow_list::Caller caller = {"main", true}) {
    std::vector<std::string> replies;
    host->handle_message(message, caller, [&](std::string text) { replies.push_back(std::move(text)); });
    EXPECT_EQ(replies.size(), 1u) << message;
    return replies.empty() ? "" : replies.front();
  }

  app::DeepLinks links{"corvane"};
  FakeWindow window;
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> revealed;
  std::shared_ptr<Host> host;
};

}  // namespace corvane::bridge
