#pragma once
// Shared pieces of the download tests: a loopback server, a temporary home,
// an event recorder and a small program to download.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.h"
#include "commands/download.h"
#include "crypto/sha256.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace corvane::testing {

class RecordingSink : public commands::EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
    changed_.notify_all();
  }
  // Waits (boundedly) until at least `count` events have arrived.
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
  }
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Something a handler on the server thread can wait for, with a bound.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

inline std::string sha256_hex(const std::string& data) {
  crypto::Sha256 hasher;
  hasher.update({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  return crypto::to_hex(hasher.finish());
}

// A program that leaves "<its own path>.ran" behind when it runs, padded
// with a comment to `size` bytes.
inline std::string marker_program(size_t size = 0) {
  std::string text = "#!/bin/sh\ntouch \"$0.ran\"\n";
  if (text.size() < size) text += "#" + std::string(size - text.size() - 2, 'x') + "\n";
  return text;
}

inline bool appears_within_seconds(const std::filesystem::path& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Serves `body` with a Content-Length, written in the given pieces. Each piece
// after the first is sent only once the client has reported the one before
// (an event per piece), so the client cannot receive two pieces as one.
inline void serve_in_pieces(httplib::Server& http, const std::string& path, std::string body,
                            std::vector<size_t> pieces, RecordingSink& sink) {
  http.Get(path, [=, &sink](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [=, &sink](size_t offset, size_t, httplib::DataSink& out) {
                               size_t start = 0;
                               for (size_t index = 0; index < pieces.size(); ++index) {
                                 if (start == offset) {
                                   if (!sink.wait_for(index)) return false;
                                   out.write(body.data() + start, pieces[index]);
                                   return true;
                                 }
                                 start += pieces[index];
                               }
                               return false;
                             });
  });
}

// A command's reply, on whichever thread the entry runs it; "no reply" when
// none came within ten seconds.
inline Result<Json> answer_of(const commands::CommandTable& table, std::string_view name, const Json& args) {
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto reply = promise->get_future();
  commands::run_command(*commands::find_command(table, name), args,
                        [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  if (reply.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return fail("no reply");
  return reply.get();
}

}  // namespace corvane::testing
