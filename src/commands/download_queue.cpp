/*
 * Passes a single turn from call to call in the order they joined. join grants it at once or
 * appends an entry to line_, wait_turn sleeps until that entry is first and running_ is empty, and
 * the end of the Place clears running_ and wakes the others. mutex_ guards both, and a Place can
 * keep its list iterator because erasing other entries does not invalidate it.
 */
#include "commands/download_queue.h"

#include <chrono>
#include <iterator>
#include <utility>

#include "commands/path_component.h"
#include "core/workers.h"

namespace corvane::commands {
namespace {

// The launcher's end (workers::stopping) has no signal of its own: a waiting
// call looks at it this often.
constexpr std::chrono::milliseconds kLook{100};

}  // namespace

DownloadQueue::Place::Place(DownloadQueue& queue, std::list<Entry>::iterator entry, bool queued)
    : queue_(&queue), entry_(entry), queued_(queued), waiting_(queued) {}

DownloadQueue::Place::Place(Place&& other) noexcept
    : queue_(other.queue_),
      entry_(other.entry_),
      queued_(other.queued_),
      waiting_(other.waiting_),
      active_(std::exchange(other.active_, false)) {}

DownloadQueue::Place::~Place() {
  if (!active_) return;
  {
    std::lock_guard lock(queue_->mutex_);
    if (waiting_) {
      queue_->leave(entry_);
    } else {
      queue_->running_.reset();
    }
  }
  // All are woken because the waiting calls share one condition variable and only the first in
  // line can go on.
  queue_->changed_.notify_all();
}

DownloadQueue::Place::Wait DownloadQueue::Place::wait_turn(const StopSwitch& stop) {
  if (!waiting_) return Wait::Turn;
  std::unique_lock lock(queue_->mutex_);
  while (true) {
    if (!queue_->running_ && queue_->line_.begin() == entry_) {
      // The key is copied before leave() erases the entry that holds it.
      queue_->running_ = entry_->key;
      queue_->leave(entry_);
      waiting_ = false;
      return Wait::Turn;
    }
    if (stop.requested() || workers::stopping()) {
      queue_->leave(entry_);
      waiting_ = false;
      // The entry is gone by now, so the destructor must neither erase it again nor clear another
      // call's turn.
      active_ = false;
      lock.unlock();
      queue_->changed_.notify_all();
      return stop.requested() ? Wait::Stopped : Wait::Closing;
    }
    queue_->changed_.wait_for(lock, kLook);
  }
}

Result<DownloadQueue::Place> DownloadQueue::join(const std::string& slug, EventSink& events) {
  std::string key = name_key(slug);
  std::lock_guard lock(mutex_);
  bool taken = running_ == key;
  for (const auto& entry : line_) taken = taken || entry.key == key;
  if (taken) return fail("The app " + slug + " is already being downloaded or waiting to be");
  if (!running_ && line_.empty()) {
    // Nothing runs: the turn is the call's at once.
    running_ = std::move(key);
    // The end iterator only fills the field: with waiting_ false, nothing uses it.
    return Place(*this, line_.end(), false);
  }
  const auto entry = line_.insert(line_.end(), Place::Entry{std::move(key), slug, &events});
  entry->events->emit(kDownloadQueuedEvent, Json{{"slug", entry->slug}, {"position", line_.size()}});
  return Place(*this, entry, true);
}

void DownloadQueue::wake() { changed_.notify_all(); }

void DownloadQueue::leave(std::list<Place::Entry>::iterator entry) { renumber(line_.erase(entry)); }

void DownloadQueue::renumber(std::list<Place::Entry>::iterator from) {
  // Counts the entries ahead of `from`: when the second of three leaves, that is 1, and the former
  // third is told 2.
  auto position = static_cast<std::size_t>(std::distance(line_.begin(), from));
  for (auto it = from; it != line_.end(); ++it) {
    ++position;
    it->events->emit(kDownloadQueuedEvent, Json{{"slug", it->slug}, {"position", position}});
  }
}

}  // namespace corvane::commands
