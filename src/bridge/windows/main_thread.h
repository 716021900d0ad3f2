#pragma once
// The Windows side of run_on_main(): tasks from other threads are posted to a
// message-only window of the main thread, so they run even inside the modal
// loops Windows runs while a window is moved or resized.

namespace corvane::bridge::win {

// Creates the task window; called on the main thread before the event loop.
// Tasks queued before it existed run as soon as the loop starts.
void prepare_main_thread();

}  // namespace corvane::bridge::win
