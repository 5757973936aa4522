// Number of the parameter state that remembers whether it was stored whole or as a double.
#pragma once

#include <cstdint>

namespace orlenta {

// A signed whole number of the parameter state (beam indices, order, codes).
using Whole = std::int64_t;

// A number that remembers whether it was stored as a whole number or as a double.
// The kind decides only how the value is shown (90 against 90.0); in arithmetic every
// number counts as a double.
class Number {
 public:
  constexpr Number() = default;

  static constexpr Number whole(Whole v) {
    Number n;
    n.whole_ = v;
    n.floating_ = static_cast<double>(v);
    n.is_whole_ = true;
    return n;
  }

  static constexpr Number floating(double v) {
    Number n;
    n.floating_ = v;
    n.is_whole_ = false;
    return n;
  }

  constexpr bool is_whole() const noexcept { return is_whole_; }
  // The value as a double, whatever the kind.
  constexpr double value() const noexcept { return floating_; }
  // The whole value; meaningful only when is_whole().
  constexpr Whole whole_value() const noexcept { return whole_; }

  friend constexpr bool operator==(const Number&, const Number&) = default;

 private:
  bool is_whole_ = true;
  Whole whole_ = 0;
  double floating_ = 0.0;
};

}  // namespace orlenta
