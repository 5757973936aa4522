/*
 * Writes numbers as text that reads back as the same value. A double is split into its shortest
 * digits and a decimal exponent, the exponent selects positional or exponential notation, and the
 * sign is put in front at the end, so the helpers see only magnitudes.
 */
#include "base/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orlenta {

namespace {

// The shortest significant digits of a finite double and its decimal exponent, so that
// |value| = d1.d2...dk x 10^exponent. Zero gives the digit 0 and exponent 0.
struct Decimal_Digits {
  std::string digits;
  int exponent = 0;
};

Decimal_Digits shortest_digits(double magnitude) {
  // Scientific to_chars without a precision gives the shortest round-trip digits and, among
  // strings of that length, the one nearest to the value: "d[.ddd]e[+-]xx".
  std::array<char, 32> buffer{};
  // The longest text has 17 digits, a point and an exponent such as e-308, 23 characters in all,
  // so the buffer suffices.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e_pos = text.find('e');

  Decimal_Digits decimal;
  for (const char ch : text.substr(0, e_pos)) {
    if (ch != '.') {
      decimal.digits.push_back(ch);
    }
  }
  const std::string_view exponent = text.substr(e_pos + 1);
  const bool negative = exponent.front() == '-';
  int magnitude_of_exponent = 0;
  // Starts after the sign because from_chars does not take a '+'; "-05" is read as 5 and negated
  // below.
  std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), magnitude_of_exponent);
  decimal.exponent = negative ? -magnitude_of_exponent : magnitude_of_exponent;
  return decimal;
}

// Digits 123 with exponent -3 give 0.00123, digits 15 with exponent 3 give 1500.0, and digits 125
// with exponent 1 give 12.5. The added ".0" keeps a double distinct from a whole number.
std::string positional(const Decimal_Digits& decimal) {
  const std::string& digits = decimal.digits;
  if (decimal.exponent < 0) {
    return "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + digits;
  }
  const auto whole_digits = static_cast<std::size_t>(decimal.exponent) + 1;
  if (digits.size() <= whole_digits) {
    return digits + std::string(whole_digits - digits.size(), '0') + ".0";
  }
  return digits.substr(0, whole_digits) + "." + digits.substr(whole_digits);
}

// Digits 125 with exponent 20 give 1.25e+20. A lone digit 1 with exponent -5 gives 1e-5 as a field
// and 1e-05 in a header.
std::string exponential(const Decimal_Digits& decimal, Text_Form form) {
  std::string text(1, decimal.digits.front());
  if (decimal.digits.size() > 1) {
    text.append(1, '.').append(decimal.digits, 1);
  }
  text += decimal.exponent < 0 ? "e-" : "e+";
  const std::string exponent_digits = std::to_string(std::abs(decimal.exponent));
  if (form == Text_Form::Header && exponent_digits.size() < 2) {
    text += '0';
  }
  return text + exponent_digits;
}

}  // namespace

std::string double_to_text(double value, Text_Form form) {
  // NaN and the infinities must leave before shortest_digits, which relies on finding an 'e' in
  // the text.
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  const Decimal_Digits decimal = shortest_digits(std::fabs(value));
  // The forms part at exponent 16: 1e16 is 10000000000000000.0 in a field and 1e+16 in a header.
  const int highest_positional = form == Text_Form::Field ? 16 : 15;
  const bool is_positional = decimal.exponent >= -4 && decimal.exponent <= highest_positional;
  const std::string text = is_positional ? positional(decimal) : exponential(decimal, form);
  // signbit also sees the sign of a negative zero, which a test for value < 0 would lose, so it is
  // written -0.0.
  return std::signbit(value) ? "-" + text : text;
}

std::string whole_to_text(Whole value) {
  return std::to_string(value);
}

std::string number_to_text(const Number& value, Text_Form form) {
  return value.is_whole() ? whole_to_text(value.whole_value())
                          : double_to_text(value.value(), form);
}

std::string field_text(const std::optional<Number>& value) {
  return value ? field_text(*value) : std::string();
}

}  // namespace orlenta
