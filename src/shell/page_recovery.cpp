#include "shell/page_recovery.h"

namespace corvane::shell {

PageLossAnswer PageRecovery::page_lost(Clock::time_point when) {
  // Measured from the loss before, not from the first: a page that the user
  // reloads from the failure page and that dies again at once shows the
  // failure page again, while one that then runs for a minute earns a reload.
  const bool repeated = last_loss_ && when - *last_loss_ < kRepeatWindow;
  last_loss_ = when;
  return repeated ? PageLossAnswer::show_failure_page : PageLossAnswer::reload;
}

std::string describe_page_loss(std::string_view reason, PageLossAnswer answer) {
  std::string line = "the window's web content process ended (";
  line += reason.empty() ? std::string_view("no reason given") : reason;
  line += answer == PageLossAnswer::reload
              ? "); reloading the page"
              : ") for the second time within a minute; showing the failure page";
  return line;
}

}  // namespace corvane::shell
