/*
 * Drives the rule that decides between reloading a lost page and showing the failure page, then
 * the text that reports the decision. The rule keeps the time of the latest loss between calls, so
 * each case feeds a fresh one its losses in order.
 */
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane::shell {
namespace {

using std::chrono::seconds;
using Answer = PageLossAnswer;

// A gap of exactly 60 seconds already earns a reload, 59 does not. In {0, 30, 95} the last gap is
// 95 - 30 = 65, so the page reloads although the loss before it had failed.
TEST(PageRecovery, AnswersEachLossByTheTimeSinceTheOneBefore) {
  struct Case {
    const char* what;
    std::initializer_list<int> losses;  // seconds since start
    Answer last;
  };
  const Case cases[] = {
      {"a first loss reloads", {0}, Answer::reload},
      {"a second loss within the minute fails", {0, 59}, Answer::show_failure_page},
      {"a second loss a minute later reloads", {0, 60}, Answer::reload},
      {"a third loss soon after the failure page fails again", {0, 30, 80}, Answer::show_failure_page},
      {"the window is counted from the latest loss, not the first", {0, 50, 100}, Answer::show_failure_page},
      {"a page that then runs for a minute earns a reload", {0, 30, 95}, Answer::reload},
  };
  // Times are passed in rather than read from the clock, so no case has to wait.
  const auto start = PageRecovery::Clock::time_point{} + seconds(1000);
  for (const Case& c : cases) {
    PageRecovery rule;
    Answer last = Answer::reload;
    for (int at : c.losses) last = rule.page_lost(start + seconds(at));
    EXPECT_EQ(last, c.last) << c.what;
  }
}

TEST(PageRecovery, TheLineForStandardErrorNamesTheReasonAndTheAnswer) {
  EXPECT_EQ(describe_page_loss("crashed", Answer::reload),
            "the window's web content process ended (crashed); reloading the page");
  EXPECT_EQ(describe_page_loss("exceeded its memory limit", Answer::show_failure_page),
            "the window's web content process ended (exceeded its memory limit) for the second time within a "
            "minute; showing the failure page");
  EXPECT_NE(describe_page_loss("", Answer::reload).find("(no reason given)"), std::string::npos);
}

}  // namespace
}  // namespace corvane::shell
