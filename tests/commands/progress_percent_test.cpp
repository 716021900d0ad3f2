#include "commands/progress_percent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace corvane::commands {
namespace {

// The events, download_state and the Resume offer show one percentage: whole
// percent rounded down, exact where a floating-point share is not (29 of 100
// is 29, not 28), 100 only when every byte is there.
TEST(ProgressPercent, IsTheShareRoundedDown) {
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t downloaded, total;
    std::uint32_t percent;
  } cases[] = {
      {0, 0, 0},           {500, 0, 0},     {0, 1000, 0},      {29, 100, 29},     {57, 100, 57},
      {333, 1000, 33},     {999, 1000, 99}, {1000, 1000, 100}, {1200, 1000, 100}, {kHuge - 1, kHuge, 99},
      {kHuge, kHuge, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_percent(c.downloaded, c.total), c.percent) << c.downloaded << " of " << c.total;
}

}  // namespace
}  // namespace corvane::commands
