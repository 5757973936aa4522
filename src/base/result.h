// Result of a function that can fail: a value, or the reason in words it has none.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orlenta {

// Why something could not be done, in words for the user: "a = 0.0 nm must be greater than 0".
struct Failure {
  std::string reason;
};

inline Failure failure(std::string reason) {
  return {std::move(reason)};
}

// The one shape in which a library function that can fail reports it: a value, or the reason it
// has none. Libraries return it instead of throwing; only the tool turns failures into exits.
template <class T>
class Result {
 public:
  Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(Failure failed) : outcome_(std::in_place_index<1>, std::move(failed)) {}  // NOLINT

  bool ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Meaningful only when ok().
  const T& value() const& { return std::get<0>(outcome_); }
  T& value() & { return std::get<0>(outcome_); }
  T&& value() && { return std::get<0>(std::move(outcome_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Meaningful only when !ok().
  const std::string& error() const { return std::get<1>(outcome_).reason; }

 private:
  std::variant<T, Failure> outcome_;
};

// A Result with no value: done, or the reason it was not.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Failure failed) : failure_(std::move(failed.reason)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return failure_; }

 private:
  std::string failure_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace orlenta
