#include "shell/taskbar_progress.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "commands/event_sink.h"

namespace corvane::shell {
namespace {

std::string outcome_of(const Json& payload) {
  const auto outcome = payload.find("outcome");
  return outcome != payload.end() && outcome->is_string() ? outcome->get<std::string>() : std::string();
}

}  // namespace

void TaskbarProgress::progress(std::uint32_t pct) {
  state_.mode = TaskbarMode::normal;
  state_.pct = std::min<std::uint32_t>(pct, 100);
}

void TaskbarProgress::event(std::string_view name, const Json& payload) {
  if (name == commands::kDownloadProgressEvent) {
    const auto pct = payload.find("pct");
    if (pct != payload.end() && pct->is_number_integer() && pct->get<std::int64_t>() >= 0)
      progress(static_cast<std::uint32_t>(std::min<std::int64_t>(pct->get<std::int64_t>(), 100)));
  } else if (name == commands::kDownloadReconnectingEvent) {
    // The percentage stays where the transfer stopped.
    state_.mode = TaskbarMode::paused;
  } else if (name == commands::kDownloadEndedEvent) {
    const std::string outcome = outcome_of(payload);
    state_.mode = outcome == commands::kOutcomeFailed ? TaskbarMode::error : TaskbarMode::none;
    if (state_.mode == TaskbarMode::none) state_.pct = 0;
    // A pause or a cancel is the user's own doing, in the window; only an end
    // the user waited for calls them back.
    if ((outcome == commands::kOutcomeDone || outcome == commands::kOutcomeFailed) && !window_active_)
      state_.attention = true;
  }
}

void TaskbarProgress::window_active(bool active) {
  window_active_ = active;
  if (!active) return;
  // The user has seen the window, and with it the card that tells the failure.
  state_.attention = false;
  if (state_.mode == TaskbarMode::error) state_ = {};
}

}  // namespace corvane::shell
