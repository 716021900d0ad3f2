/*
 * Filters command-line arguments through the URL rule and keeps the latest accepted URL under a
 * mutex, which apply and current share.
 */
#include "app/deep_links.h"

#include "app/url_rule.h"

namespace corvane::app {

std::optional<std::vector<std::string>> DeepLinks::apply(const std::vector<std::string>& args) {
  const std::string_view schemes[] = {scheme_};
  auto url = deep_link_from_args(args, schemes);
  if (!url) return std::nullopt;
  std::vector<std::string> list{std::move(*url)};
  // Parsing is finished by now, so readers wait only for the assignment.
  std::lock_guard lock(mutex_);
  current_ = list;
  return list;
}

std::optional<std::vector<std::string>> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace corvane::app
