/*
 * Queues events as runs and renders them into one script when a delivery or a reply takes them.
 * The add methods append under the mutex and use schedule to tell the caller whether, and after
 * what wait, a delivery is needed. The take methods swap the queue out under the lock and build
 * the script after releasing it, so emitters do not wait for the text to be built.
 */
#include "bridge/event_batch.h"

#include <algorithm>
#include <charconv>

#include "bridge/protocol.h"

namespace corvane::bridge {
namespace {

void append_number(std::string& out, std::uint64_t value) {
  // Enough for the largest 64-bit value, which has 20 digits, so the conversion cannot fail.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string name_text(std::string_view event) { return to_json_text(Json(std::string(event))); }

std::chrono::milliseconds pace_of(std::string_view event) {
  return event == commands::kDownloadProgressEvent ? EventBatch::kProgressInterval : EventBatch::kInterval;
}

}  // namespace

void EventBatch::Column::add(std::uint64_t value) {
  if (values.empty()) {
    first = value;
  } else {
    // Values 5, 5 are later written as 5, but 5, 7 as [5,7]; one differing value settles it for
    // the run.
    values += ',';
    all_same = all_same && value == first;
  }
  append_number(values, value);
}

void EventBatch::Column::write(std::string& out) const {
  if (all_same) return append_number(out, first);
  out += '[';
  out += values;
  out += ']';
}

std::optional<std::chrono::milliseconds> EventBatch::add(std::string_view event, const Json& payload) {
  // Serialised here, on the emitting thread, not on the window's.
  std::string name = name_text(event);
  std::string text = to_json_text(payload);
  std::lock_guard lock(mutex_);
  // A columnar run is not extended here even when the name matches, since its payloads are held in
  // columns. Only the last run is considered, which keeps the order of emission.
  if (runs_.empty() || runs_.back().progress || runs_.back().name != name) {
    runs_.emplace_back().name = std::move(name);
  } else {
    runs_.back().payloads += ',';
  }
  Run& run = runs_.back();
  run.payloads += text;
  ++run.count;
  return schedule(pace_of(event));
}

std::optional<std::chrono::milliseconds> EventBatch::add_progress(
    const commands::DownloadProgress& progress) {
  std::lock_guard lock(mutex_);
  if (runs_.empty() || !runs_.back().progress || runs_.back().slug != progress.slug) {
    // A new run: the only allocations, once per run rather than per event.
    static const std::string name = name_text(commands::kDownloadProgressEvent);
    Run& run = runs_.emplace_back();
    run.name = name;
    run.progress = true;
    run.slug = progress.slug;
    run.slug_text = to_json_text(Json(run.slug));
  }
  Run& run = runs_.back();
  run.pct.add(progress.pct);
  run.downloaded.add(progress.downloaded);
  run.total.add(progress.total);
  ++run.count;
  return schedule(kProgressInterval);
}

std::optional<std::chrono::milliseconds> EventBatch::schedule(std::chrono::milliseconds interval) {
  const auto now = std::chrono::steady_clock::now();
  // Say the last delivery was at 1000 ms. Progress at 1050 is due at 1200, a wait of 150; a prompt
  // event at 1060 is already due and returns 0; progress at 1061 returns nothing, as the delivery
  // pending for 1060 covers it.
  const auto due = std::max(last_delivery_ + interval, now);
  if (delivery_pending_ && pending_due_ <= due) return std::nullopt;
  delivery_pending_ = true;
  pending_due_ = due;
  // Rounded up, so that the wait does not end before the due time.
  return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

std::string EventBatch::script(const std::vector<Run>& runs) {
  if (runs.empty()) return {};
  // Only a reservation to avoid regrowth: the 2 is for the outer brackets, and the 96 per run
  // leaves room for key names, count and punctuation.
  std::size_t length = kDeliveryHead.size() + kDeliveryTail.size() + 2;
  for (const auto& run : runs) {
    length += run.name.size() + run.payloads.size() + run.slug_text.size() + run.pct.values.size() +
              run.downloaded.values.size() + run.total.values.size() + 96;
  }
  std::string out;
  out.reserve(length);
  out += kDeliveryHead;
  out += '[';
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    if (i > 0) out += ',';
    out += '[';
    out += run.name;
    if (!run.progress) {
      out += ",[";
      out += run.payloads;
      out += "]]";
      continue;
    }
    // The keys in the order of download_progress_json().
    out += ',';
    // The count tells how many events the run stands for, which cannot be seen when every column
    // has collapsed to a single number.
    append_number(out, run.count);
    out += R"(,["slug","pct","downloaded","total"],[)";
    out += run.slug_text;
    out += ',';
    run.pct.write(out);
    out += ',';
    run.downloaded.write(out);
    out += ',';
    run.total.write(out);
    out += "]]";
  }
  out += ']';
  out += kDeliveryTail;
  return out;
}

std::string EventBatch::take_script() {
  std::vector<Run> runs;
  {
    std::lock_guard lock(mutex_);
    runs.swap(runs_);
    // Cleared even when the queue is empty, otherwise later events would count on a delivery that
    // has already run.
    delivery_pending_ = false;
    // A delivery overtaken by an earlier one finds nothing and sets no pace.
    if (!runs.empty()) last_delivery_ = std::chrono::steady_clock::now();
  }
  return script(runs);
}

std::string EventBatch::take_queued() {
  std::vector<Run> runs;
  {
    std::lock_guard lock(mutex_);
    if (runs_.empty()) return {};
    runs.swap(runs_);
    // The pending flag stays set because the scheduled delivery is still to come, and events
    // queued meanwhile may rely on it.
    last_delivery_ = std::chrono::steady_clock::now();
  }
  return script(runs);
}

void EventBatch::clear() {
  std::lock_guard lock(mutex_);
  // The pending flag and the times are kept, so a delivery already scheduled can still serve
  // events added after this.
  runs_.clear();
}

}  // namespace corvane::bridge
