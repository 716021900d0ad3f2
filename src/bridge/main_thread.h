#pragma once
// The one way work reaches the window thread: replies and events produced on
// worker threads are handed over here and run on the main loop.
#include <chrono>
#include <functional>

namespace corvane::bridge {

// Runs `task` on the main thread: at once when called there, otherwise as
// soon as the main loop gets to it.
void run_on_main(std::function<void()> task);

// Runs `task` on the main thread once `delay` has passed.
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace corvane::bridge
