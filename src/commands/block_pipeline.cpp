/*
 * Block indices circulate between free_ and full_ under mutex_, while block contents are touched
 * without the lock, because an index belongs to one side at a time. push() fills the block named
 * by filling_, hand_over() queues it, and work() consumes it and returns its index to free_.
 * finish() lets the queue drain and joins the thread. push() and finish() use filling_ and
 * finished_ without the lock, so both belong on one thread.
 */
#include "commands/block_pipeline.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

namespace corvane::commands {

BlockPipeline::BlockPipeline(Stages stages, std::size_t block_size, std::size_t block_count)
    : stages_(std::move(stages)), block_size_(std::max<std::size_t>(block_size, 1)) {
  block_count = std::max<std::size_t>(block_count, 1);
  blocks_.resize(block_count);
  for (std::size_t i = 0; i < block_count; ++i) {
    // Not zero-filled: each page is touched first by the copy into it.
    blocks_[i].bytes = std::make_unique_for_overwrite<std::uint8_t[]>(block_size_);
    // Stored in reverse so that pop_back() deals block 0 first: four blocks give the list 3, 2, 1,
    // 0.
    free_.push_back(block_count - 1 - i);
  }
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): handled by its absence
    // No thread to be had: hand_over() consumes each block itself.
  }
}

BlockPipeline::~BlockPipeline() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    abandoned_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

Result<void> BlockPipeline::push(std::span<const std::uint8_t> bytes) {
  if (finished_) return fail("The transfer has already ended");
  while (!bytes.empty()) {
    if (!filling_) {
      std::unique_lock lock(mutex_);
      // This wait ends because the worker frees a block after each one it consumes, or sets
      // error_. Without a worker, hand_over() has already freed the block itself.
      changed_.wait(lock, [&] { return !free_.empty() || error_; });
      if (error_) return fail(*error_);
      filling_ = free_.back();
      free_.pop_back();
    }
    Block& block = blocks_[*filling_];
    // With 4-byte blocks, a push of 10 bytes copies 4, 4 and 2: two blocks are handed over and the
    // third stays in filling_ for the next call.
    const std::size_t take = std::min(bytes.size(), block_size_ - block.used);
    std::memcpy(block.bytes.get() + block.used, bytes.data(), take);
    block.used += take;
    bytes = bytes.subspan(take);
    if (block.used == block_size_) {
      TRY(hand_over());
    }
  }
  // failed_ is set after error_, and error_ is never cleared, so a true here means *error_ holds a
  // text.
  if (!failed_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(mutex_);
  return fail(*error_);
}

namespace {

// A stage's exception ends the stream like its error would.
Result<void> run_stage(const BlockPipeline::Consumer& stage, std::span<const std::uint8_t> block) {
  try {
    return stage(block);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

Result<void> BlockPipeline::hand_over() {
  const std::size_t index = *filling_;
  filling_.reset();
  Block& block = blocks_[index];
  Result<void> done;
  if (stages_.pushing) done = run_stage(stages_.pushing, {block.bytes.get(), block.used});
  if (done && !worker_.joinable()) done = run_stage(stages_.worker, {block.bytes.get(), block.used});
  if (!done || !worker_.joinable()) {
    block.used = 0;
    std::optional<std::string> error;
    {
      std::lock_guard lock(mutex_);
      free_.push_back(index);
      if (!done && !error_) {
        error_ = done.error();
        failed_.store(true, std::memory_order_release);
      }
      error = error_;
    }
    changed_.notify_all();
    if (error) return fail(*error);
    return {};
  }
  {
    std::lock_guard lock(mutex_);
    full_.push_back(index);
  }
  changed_.notify_all();
  return {};
}

void BlockPipeline::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !full_.empty() || closed_; });
    // finish() sets only closed_, so blocks still queued are consumed before the empty queue ends
    // the loop. The destructor also sets abandoned_, which ends it with blocks left.
    if (abandoned_ || error_ || full_.empty()) break;
    const std::size_t index = full_.front();
    full_.pop_front();
    lock.unlock();
    Block& block = blocks_[index];
    const auto consumed = run_stage(stages_.worker, {block.bytes.get(), block.used});
    block.used = 0;
    lock.lock();
    free_.push_back(index);
    if (!consumed) {
      error_ = consumed.error();
      failed_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
  }
  // Whoever waits for a free block or for the end learns that none will come.
  closed_ = true;
  changed_.notify_all();
}

Result<void> BlockPipeline::finish() {
  if (finished_) return *finished_;
  Result<void> result;
  if (filling_ && blocks_[*filling_].used > 0) {
    result = hand_over();
  } else if (filling_) {
    std::lock_guard lock(mutex_);
    free_.push_back(*filling_);
    filling_.reset();
  }
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  // The worker may fail on a block after hand_over() queued it with success, so error_ is read
  // again once the thread has been joined.
  if (error_) result = fail(*error_);
  finished_ = result;
  return result;
}

}  // namespace corvane::commands
