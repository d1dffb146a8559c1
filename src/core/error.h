#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace dz::core {

// An error value: a text and an optional cause that the text was made from.
class Error {
 public:
  // Makes an error with the given text and no cause.
  explicit Error(std::string text) : state_(std::make_shared<State>(State{std::move(text), nullptr})) {}
  // Makes an error with the given text that wraps `cause`.
  Error(std::string text, const Error& cause) : state_(std::make_shared<State>(State{std::move(text), cause.state_})) {}

  // The full text of the error (its own text; a wrapped cause is already part of it when made by Errorf).
  const std::string& Text() const { return state_->text; }
  // Same as Text(); lets errors be printed with %v/%s like any other value.
  const std::string& String() const { return state_->text; }
  // Whether this error wraps a cause.
  bool HasCause() const { return state_->cause != nullptr; }
  // The wrapped cause; only valid when HasCause().
  Error Unwrap() const { return Error(state_->cause); }
  // Whether this error or any error in its cause chain is the very same error as `target`.
  bool Is(const Error& target) const;
  // Whether this error or any error in its cause chain has exactly the text `text`.
  bool HasText(std::string_view text) const;

  // The type name shown by %T and the printf fallbacks.
  std::string_view TypeName() const { return HasCause() ? "*fmt.wrapError" : "*errors.errorString"; }

 private:
  struct State {
    std::string text;
    std::shared_ptr<const State> cause;
  };
  explicit Error(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

// A value or the error that prevented it. It must not be dropped unread: a call whose result is
// ignored is a compile warning.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  // An empty value (a success for Result<void>).
  constexpr Result() = default;
  // Takes over a plain expected, for example the outcome of and_then or transform.
  constexpr Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

// The outcome of an operation that gives no value.
using Status = Result<void>;

// Shorthand for returning an error from a function that gives Result/Status.
inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

// An error with a fixed text and no cause.
inline Error NewError(std::string text) { return Error(std::move(text)); }

}  // namespace dz::core
