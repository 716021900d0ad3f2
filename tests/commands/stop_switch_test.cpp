// The stop switches of running downloads: a stop reaches every running
// download of its app and no other, wakes one waiting to try again, and a
// cancel is never turned back into a pause.
#include "commands/stop_switch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace corvane::commands {
namespace {

TEST(DownloadControls, AStopReachesOnlyTheRunningDownloadsOfItsApp) {
  DownloadControls controls;
  EXPECT_FALSE(controls.stop("notes", StopKind::Pause));
  {
    auto notes = controls.start("notes");
    auto other = controls.start("other");
    EXPECT_FALSE(notes.stop().requested());
    std::optional<StopKind> woke;
    std::thread waiter([&] { woke = notes.stop().wait_for(std::chrono::minutes(10)); });
    EXPECT_TRUE(controls.stop("notes", StopKind::Pause));
    waiter.join();
    EXPECT_EQ(woke, StopKind::Pause);
    EXPECT_FALSE(other.stop().requested());
    // A cancel after a pause wins; a pause after a cancel does not undo it.
    EXPECT_TRUE(controls.stop("notes", StopKind::Cancel));
    EXPECT_TRUE(controls.stop("notes", StopKind::Pause));
    EXPECT_EQ(notes.stop().requested(), StopKind::Cancel);
  }
  EXPECT_FALSE(controls.stop("notes", StopKind::Cancel));
}

}  // namespace
}  // namespace corvane::commands
