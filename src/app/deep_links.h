#pragma once
// The current custom-scheme URL list: filled once from the process's own
// command line, replaced by every hand-over that brings a URL.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::app {

class DeepLinks {
 public:
  // `scheme` is the one custom scheme whose URLs are accepted.
  explicit DeepLinks(std::string scheme) : scheme_(std::move(scheme)) {}

  // Applies the command-line URL rule to `args`. When a URL is accepted the
  // list becomes that URL alone and the new list is returned, for the caller
  // to emit as the URL-received event; otherwise nothing changes.
  std::optional<std::vector<std::string>> apply(const std::vector<std::string>& args);

  // Nothing, or the list of URL texts.
  std::optional<std::vector<std::string>> current() const;

 private:
  const std::string scheme_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace corvane::app
