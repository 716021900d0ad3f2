#pragma once
// One result type for everything that can fail. The error is the plain English
// text that reaches the page (or standard error) unchanged.
#include <expected>
#include <string>
#include <utility>

namespace corvane {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace corvane
