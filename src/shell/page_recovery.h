#pragma once
// How the window answers the loss of its page's web content process (a crash,
// the engine's memory limit, the kernel's out-of-memory killer). Every shell
// asks this one rule, so the window behaves the same on each platform: the
// first loss reloads the page; a second loss within a minute of the one
// before shows the plain failure page from the embedded files, whose Reload
// link is the user's to follow. A window is never left looking alive while
// nothing behind it answers.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::shell {

// The failure page among the embedded files, its style sheet, and its texts.
inline constexpr std::string_view kFailurePagePath = "/window-stopped.html";
inline constexpr std::string_view kFailureStylePath = "/window-stopped.css";
inline constexpr std::string_view kFailureHeading = "Corvane's window stopped working.";
inline constexpr std::string_view kFailureReloadLabel = "Reload";

enum class PageLossAnswer { reload, show_failure_page };

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // Two losses closer together than this mean reloading does not help.
  static constexpr std::chrono::seconds kRepeatWindow{60};

  // Records a loss of the page at `when` and answers what the shell does.
  PageLossAnswer page_lost(Clock::time_point when);

 private:
  std::optional<Clock::time_point> last_loss_;
};

// The line for standard error: what happened, why (`reason`, as the engine
// gives it), and what the window does about it.
std::string describe_page_loss(std::string_view reason, PageLossAnswer answer);

}  // namespace corvane::shell
