// Number-to-text rule: whole numbers and shortest round-trip doubles.
#pragma once

#include <optional>
#include <string>

#include "base/number.h"

namespace orlenta {

// The number-to-text rule. Whole numbers are plain decimals; doubles are the shortest digit
// string that converts back to the same double, always with a point or an exponent.
// The field form (pre-filled entries) writes exponents -4..16 positionally and the exponent
// with as few digits as it needs; the header form (output window) writes -4..15 positionally
// and at least two exponent digits.
enum class Text_Form { Field, Header };

std::string double_to_text(double value, Text_Form form);
std::string whole_to_text(Whole value);
std::string number_to_text(const Number& value, Text_Form form);

// Field form of a "number or empty": empty gives the empty text.
std::string field_text(const std::optional<Number>& value);
inline std::string field_text(const Number& value) {
  return number_to_text(value, Text_Form::Field);
}
inline std::string field_text(Whole value) {
  return whole_to_text(value);
}

inline std::string header_text(const Number& value) {
  return number_to_text(value, Text_Form::Header);
}
inline std::string header_text(Whole value) {
  return whole_to_text(value);
}

}  // namespace orlenta
