// Tick marks of a figure axis at a nice step (mm), and their text.
#pragma once

#include <string>
#include <vector>

namespace orlenta {

// Tick marks of one axis at a "nice" step: 1, 2 or 5 times a power of ten, chosen so that
// about 5 to 9 ticks fall inside the interval.
struct Axis_Ticks {
  double step = 0.0;           // data units (mm)
  int decimals = 0;            // digits after the point that the step needs
  std::vector<double> values;  // ascending, every one inside [lo, hi]
};

// Nothing for an interval that is not finite or has no width.
Axis_Ticks nice_ticks(double lo, double hi);

// The tick number as UTF-8 decimal text with `decimals` digits at most after the point, no
// trailing zeros and a minus sign U+2212 for negative values: "−20", "0", "2.5".
std::string tick_text(double value, int decimals);

}  // namespace orlenta
