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

// A failure that callers must tell apart from others carries a kind beside
// its text; nothing decides by comparing texts.
template <class Kind>
struct KindedError {
  Kind kind;
  std::string text;
};

template <class T, class Kind>
using KindedResult = std::expected<T, KindedError<Kind>>;

template <class Kind>
std::unexpected<KindedError<Kind>> fail(Kind kind, std::string message) {
  return std::unexpected<KindedError<Kind>>(KindedError<Kind>{kind, std::move(message)});
}

}  // namespace corvane

// TRY(expression): the value of a successful result, or returns its error
// from the enclosing function, which must return a compatible result type.
//   auto manifest = TRY(parse_manifest(text));
// A GNU statement expression (GCC and Clang); __extension__ keeps -Wpedantic
// quiet about it.
#define TRY(expression)                                               \
  __extension__({                                                     \
    auto&& corvane_try_result_ = (expression);                        \
    if (!corvane_try_result_) [[unlikely]]                            \
      return std::unexpected(std::move(corvane_try_result_).error()); \
    std::move(corvane_try_result_).value();                           \
  })
