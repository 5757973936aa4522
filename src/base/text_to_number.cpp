#include "base/text_to_number.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace orlenta {

namespace {

bool is_white(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_white(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_white(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Drops a leading '+', which from_chars does not take; a '-' stays for from_chars.
std::string_view without_plus(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  return text;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) {
    ++pos;
  }
  return pos;
}

bool has_sign_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && (text[pos] == '+' || text[pos] == '-');
}

// The shape of a decimal floating text: [sign] digits [. digits] [e|E [sign] digits], with at
// least one mantissa digit. Filled only when the whole text has that shape.
struct Floating_Shape {
  std::size_t mantissa_begin = 0;  // after the sign
  std::size_t point = 0;           // position of the point, or of the mantissa's end
  std::size_t mantissa_end = 0;
  std::size_t exponent_begin = 0;  // position of the e, or the text's size
};

bool parse_floating_shape(std::string_view text, Floating_Shape& shape) {
  std::size_t pos = has_sign_at(text, 0) ? 1 : 0;
  shape.mantissa_begin = pos;
  pos = skip_digits(text, pos);
  std::size_t digit_count = pos - shape.mantissa_begin;
  shape.point = pos;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t fraction_end = skip_digits(text, pos + 1);
    digit_count += fraction_end - (pos + 1);
    pos = fraction_end;
  }
  if (digit_count == 0) {
    return false;
  }
  shape.mantissa_end = pos;
  shape.exponent_begin = pos;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (has_sign_at(text, pos)) {
      ++pos;
    }
    const std::size_t exponent_digits_begin = pos;
    pos = skip_digits(text, pos);
    if (pos == exponent_digits_begin) {
      return false;
    }
  }
  return pos == text.size();
}

// from_chars reports both overflow and underflow to zero as out of range. The decimal
// exponent of the leading nonzero digit tells them apart: it is positive for an overflow
// (beyond about 1.8e308) and far negative for an underflow (below about 2.5e-324). Saturating
// sums keep absurdly long texts from wrapping.
bool is_underflow(std::string_view text, const Floating_Shape& shape) {
  constexpr std::int64_t limit = 1'000'000'000'000;
  std::int64_t leading_exponent = 0;
  bool found = false;
  for (std::size_t pos = shape.mantissa_begin; pos < shape.mantissa_end && !found; ++pos) {
    if (pos == shape.point) {
      continue;
    }
    if (text[pos] != '0') {
      found = true;
      leading_exponent = pos < shape.point ? static_cast<std::int64_t>(shape.point - pos) - 1
                                           : -static_cast<std::int64_t>(pos - shape.point);
    }
  }
  std::int64_t exponent = 0;
  if (shape.exponent_begin < text.size()) {
    std::size_t pos = shape.exponent_begin + 1;
    const bool negative = text[pos] == '-';
    if (has_sign_at(text, pos)) {
      ++pos;
    }
    for (; pos < text.size() && exponent < limit; ++pos) {
      exponent = exponent * 10 + (text[pos] - '0');
    }
    exponent = negative ? -exponent : exponent;
  }
  return leading_exponent + exponent < 0;
}

}  // namespace

Floating_Conversion convert_floating(std::string_view text) {
  const std::string_view number = trimmed(text);
  Floating_Shape shape;
  if (!parse_floating_shape(number, shape)) {
    return {};
  }
  const std::string_view digits = without_plus(number);
  double value = 0.0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (is_underflow(number, shape)) {
      // The nearest double to a number below half the smallest subnormal is a zero of its sign.
      return {Conversion_Status::Converted, number.front() == '-' ? -0.0 : 0.0};
    }
    return {Conversion_Status::Out_Of_Range, 0.0};
  }
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
    return {};
  }
  return {Conversion_Status::Converted, value};
}

Whole_Conversion convert_whole(std::string_view text) {
  const std::string_view number = trimmed(text);
  const std::size_t digits_begin = has_sign_at(number, 0) ? 1 : 0;
  if (digits_begin == number.size() || skip_digits(number, digits_begin) != number.size()) {
    return {};
  }
  const std::string_view digits = without_plus(number);
  Whole value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return {Conversion_Status::Out_Of_Range, 0};
  }
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
    return {};
  }
  return {Conversion_Status::Converted, value};
}

}  // namespace orlenta
