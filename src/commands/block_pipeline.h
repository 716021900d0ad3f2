#pragma once
// Hands a stream of bytes from the thread that receives them to one worker
// thread, so that the work done on the bytes overlaps with receiving the next
// ones. The bytes travel in a few fixed blocks that are reused, so memory
// stays the same whatever the stream's length; the receiving side waits when
// every block is in use. Each block, in order and whole (the last one may be
// short), goes first to the `pushing` stage on the receiving thread, then to
// the `worker` stage on the worker thread: a download writes each block as it
// fills and hashes it beside, so the hash alone sets the pace.
//
// An error from either stage ends the stream: the next push() or finish()
// returns it. Destroying the pipeline before finish() abandons the blocks
// not yet taken up and waits only for the one in hand. Nothing waits for a
// side that has stopped.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

namespace corvane::commands {

class BlockPipeline {
 public:
  using Consumer = std::function<Result<void>(std::span<const std::uint8_t>)>;
  struct Stages {
    Consumer pushing;  // may be empty
    Consumer worker;   // runs on the pushing thread when no thread can be started
  };

  static constexpr std::size_t kBlockSize = 1 << 20;
  static constexpr std::size_t kBlockCount = 4;

  explicit BlockPipeline(Stages stages, std::size_t block_size = kBlockSize,
                         std::size_t block_count = kBlockCount);
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // Copies the bytes into the blocks, handing over each one that fills.
  Result<void> push(std::span<const std::uint8_t> bytes);
  // Hands over the last, partly filled block and waits until the worker has
  // consumed everything. Once it returns, every byte pushed has been consumed
  // (or the first error is returned). Later calls return the same result.
  Result<void> finish();

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t used = 0;
  };

  Result<void> hand_over();
  void work();

  Stages stages_;
  std::size_t block_size_;
  std::vector<Block> blocks_;
  std::optional<std::size_t> filling_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> full_;  // handed over, oldest first
  std::vector<std::size_t> free_;
  bool closed_ = false;     // no block will be handed over any more
  bool abandoned_ = false;  // the worker is to stop without consuming the rest
  std::optional<std::string> error_;
  // Set with error_: push() looks here for every chunk, without the lock.
  std::atomic<bool> failed_ = false;
  std::optional<Result<void>> finished_;
  std::thread worker_;
};

}  // namespace corvane::commands
