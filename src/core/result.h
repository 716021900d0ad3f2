#pragma once
// One result type for everything that can fail. The error is the plain English
// text that reaches the page (or standard error) unchanged.
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace corvane {

template <class U>
struct IsUnexpected : std::false_type {};
template <class G>
struct IsUnexpected<std::unexpected<G>> : std::true_type {};

// std::expected that may not be dropped: a call whose Result is ignored does
// not compile (the warning is an error in every build the tests make). A call
// whose failure truly does not matter says so: `(void)call();  // why`.
template <class T, class E = std::string>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using Base = std::expected<T, E>;
  using Base::Base;
  using Base::operator=;
  Result() = default;
  Result(const Base& other) : Base(other) {}
  Result(Base&& other) : Base(std::move(other)) {}

  // Compared as std::expected is; spelled out so that the derived type does
  // not make std::expected's own operators ambiguous.
  friend bool operator==(const Result& a, const Result& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a.has_value()) return a.error() == b.error();
    if constexpr (std::is_void_v<T>) {
      return true;
    } else {
      return *a == *b;
    }
  }
  template <class G>
  friend bool operator==(const Result& a, const std::unexpected<G>& b) {
    return !a.has_value() && a.error() == b.error();
  }
  template <class U>
  friend bool operator==(const Result& a, const U& b) requires(!std::is_void_v<T> &&
                                                               !std::is_base_of_v<Base, U> &&
                                                               !IsUnexpected<U>::value) {
    return a.has_value() && *a == b;
  }
};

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
using KindedResult = Result<T, KindedError<Kind>>;

template <class Kind>
std::unexpected<KindedError<Kind>> fail(Kind kind, std::string message) {
  return std::unexpected<KindedError<Kind>>(KindedError<Kind>{kind, std::move(message)});
}

}  // namespace corvane

// TRY(expression): the value of a successful result, or returns its error
// from the enclosing function, which must return a compatible result type.
//   auto manifest = TRY(parse_manifest(text));
// The expression must be a temporary (a call): TRY moves out of it, and a
// named result would be left emptied behind the caller's back, so an lvalue
// does not compile (`TRY(std::move(named))` says it on purpose).
// A GNU statement expression (GCC and Clang); __extension__ keeps -Wpedantic
// quiet about it.
#define TRY(expression)                                                                            \
  __extension__({                                                                                  \
    static_assert(!std::is_lvalue_reference_v<decltype((expression))>,                             \
                  "TRY moves out of its operand: pass a call's result, or std::move a named one"); \
    auto&& corvane_try_result_ = (expression);                                                     \
    if (!corvane_try_result_) [[unlikely]]                                                         \
      return std::unexpected(std::move(corvane_try_result_).error());                              \
    std::move(corvane_try_result_).value();                                                        \
  })
