#include "commands/block_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace corvane::commands {
namespace {

std::vector<std::uint8_t> bytes_upto(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(BlockPipeline, TheWorkerGetsEveryByteInOrderInWholeBlocks) {
  struct Case {
    std::vector<std::size_t> pushes;
  };
  // Block size 8: pieces smaller than, equal to and larger than a block, and
  // more bytes in flight than the pipeline holds.
  const Case cases[] = {{{}}, {{1}}, {{8}}, {{3, 5}}, {{7, 1, 9}}, {{100}}, {{1, 1, 1, 30, 0, 64, 5}}};
  for (const auto& c : cases) {
    const std::size_t total = std::accumulate(c.pushes.begin(), c.pushes.end(), std::size_t{0});
    const auto input = bytes_upto(total);
    std::vector<std::uint8_t> seen;
    std::vector<std::uint8_t> seen_pushing;
    std::vector<std::size_t> blocks;
    std::thread::id worker;
    std::thread::id pushing;
    BlockPipeline pipeline({.pushing = [&](std::span<const std::uint8_t> block) -> Result<void> {
                              pushing = std::this_thread::get_id();
                              seen_pushing.insert(seen_pushing.end(), block.begin(), block.end());
                              return {};
                            },
                            .worker = [&](std::span<const std::uint8_t> block) -> Result<void> {
                              worker = std::this_thread::get_id();
                              seen.insert(seen.end(), block.begin(), block.end());
                              blocks.push_back(block.size());
                              return {};
                            }},
                           8, 2);
    std::size_t at = 0;
    for (std::size_t n : c.pushes) {
      ASSERT_TRUE(pipeline.push(std::span(input).subspan(at, n)));
      at += n;
    }
    ASSERT_TRUE(pipeline.finish());
    EXPECT_EQ(seen, input) << "pushes of " << c.pushes.size();
    EXPECT_EQ(seen_pushing, input) << "pushes of " << c.pushes.size();
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i], 8u);
    }
    if (!blocks.empty()) {
      EXPECT_NE(worker, std::this_thread::get_id());
      EXPECT_EQ(pushing, std::this_thread::get_id());
    }
    EXPECT_TRUE(pipeline.finish()) << "a second finish repeats the result";
  }
}

TEST(BlockPipeline, AWorkerErrorEndsTheStreamForThePushingSide) {
  // The third block fails: the pushing side learns it on a later push (never
  // waiting for a free block that will not come) or at the latest at finish,
  // and nothing after the failed block is consumed.
  int consumed = 0;
  BlockPipeline pipeline({.pushing = {},
                          .worker = [&](std::span<const std::uint8_t>) -> Result<void> {
                            if (++consumed == 3) return fail("No space left on device (os error 28)");
                            return {};
                          }},
                         4, 2);
  const auto piece = bytes_upto(4);
  Result<void> pushed;
  for (int i = 0; i < 10000 && pushed; ++i) pushed = pipeline.push(piece);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error(), "No space left on device (os error 28)");
  EXPECT_EQ(pipeline.finish(), Result<void>(fail("No space left on device (os error 28)")));
  EXPECT_EQ(consumed, 3);

  // Failing on the last, short block shows up at finish.
  BlockPipeline last({.pushing = {},
                      .worker = [](std::span<const std::uint8_t> block) -> Result<void> {
                        if (block.size() < 4) return fail("disk gone");
                        return {};
                      }},
                     4, 2);
  ASSERT_TRUE(last.push(bytes_upto(10)));
  EXPECT_EQ(last.finish(), Result<void>(fail("disk gone")));
}

TEST(BlockPipeline, APushingStageErrorEndsTheStreamAtOnce) {
  // The write of the second block fails: that push returns the error, the
  // worker never sees the failed block, and finish repeats the error.
  int written = 0;
  std::atomic<int> hashed = 0;
  BlockPipeline pipeline({.pushing = [&](std::span<const std::uint8_t>) -> Result<void> {
                            if (++written == 2) return fail("No space left on device (os error 28)");
                            return {};
                          },
                          .worker = [&](std::span<const std::uint8_t>) -> Result<void> {
                            ++hashed;
                            return {};
                          }},
                         4, 2);
  ASSERT_TRUE(pipeline.push(bytes_upto(4)));
  const auto pushed = pipeline.push(bytes_upto(4));
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error(), "No space left on device (os error 28)");
  EXPECT_EQ(pipeline.finish(), Result<void>(fail("No space left on device (os error 28)")));
  EXPECT_LE(hashed.load(), 1);
  EXPECT_EQ(written, 2);
}

}  // namespace
}  // namespace corvane::commands
