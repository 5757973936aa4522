#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orlenta {

// Why a library call failed, in words a user can read ("line 12: no cell length a").
struct Failure {
  std::string reason;
};

// The one shape of a failure in Orlenta's libraries: a value, or the reason there is none.
template <typename T>
class Result {
 public:
  Result(T value) : content_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Result(Failure failure) : content_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const noexcept { return content_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(content_); }
  const T& value() const& { return std::get<0>(content_); }
  T&& value() && { return std::get<0>(std::move(content_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The reason; meaningful only when !ok().
  const std::string& reason() const { return std::get<1>(content_).reason; }

 private:
  std::variant<T, Failure> content_;
};

// A call that gives nothing back but may fail.
struct Done {};
using Status = Result<Done>;

inline Failure fail(std::string reason) {
  return Failure{std::move(reason)};
}

}  // namespace orlenta
