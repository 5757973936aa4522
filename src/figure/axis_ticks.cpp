#include "figure/axis_ticks.h"

#include <charconv>
#include <cmath>

namespace orlenta {

namespace {

constexpr int max_ticks = 9;

}  // namespace

Axis_Ticks nice_ticks(double lo, double hi) {
  const double span = hi - lo;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(span) || !(span > 0.0)) {
    return {};
  }
  // A tick that misses an end of the interval by rounding alone still counts as inside.
  const double slack = span * 1e-9;
  // Start below the step that would give about ten ticks and climb 1, 2, 5, 10, ...
  int exponent = static_cast<int>(std::floor(std::log10(span / 10.0)));
  static constexpr int mantissas[] = {1, 2, 5};
  for (int attempt = 0; attempt < 12; ++attempt, ++exponent) {
    for (const int mantissa : mantissas) {
      // A negative power of ten is applied as a division by an exact power, so that the tick
      // values are the doubles nearest to their decimal text.
      const double power = std::pow(10.0, std::abs(exponent));
      const double step = exponent < 0 ? mantissa / power : mantissa * power;
      if (!std::isfinite(power) || !(step > 0.0)) {
        return {};
      }
      const double first = std::ceil((lo - slack) / step);
      const double last = std::floor((hi + slack) / step);
      if (last - first + 1.0 > max_ticks) {
        continue;
      }
      Axis_Ticks ticks;
      ticks.step = step;
      ticks.decimals = exponent < 0 ? -exponent : 0;
      const int count = static_cast<int>(last - first) + 1;
      for (int i = 0; i < count; ++i) {
        const double k = first + i;
        ticks.values.push_back(exponent < 0 ? k * mantissa / power : k * mantissa * power);
      }
      return ticks;
    }
  }
  return {};
}

std::string tick_text(double value, int decimals) {
  if (!std::isfinite(value)) {
    return {};
  }
  // Locale-free, so that the point never turns into a comma.
  char buffer[512];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    return {};
  }
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  if (text == "-0") {
    return "0";
  }
  if (text.front() == '-') {
    // A true minus sign (U+2212, in UTF-8), as wide as a plus, not the short hyphen.
    text.replace(0, 1, "\u2212");
  }
  return text;
}

}  // namespace orlenta
