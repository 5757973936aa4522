// Conversion of typed text to a double or a whole number.
#pragma once

#include <string_view>

#include "base/number.h"

namespace orlenta {

enum class Conversion_Status {
  Converted,
  Not_A_Number,  // the text is not a number of the required grammar
  Out_Of_Range,  // a well-formed number beyond a double, or beyond 64 bits for a whole number
};

struct Floating_Conversion {
  Conversion_Status status = Conversion_Status::Not_A_Number;
  double value = 0.0;
};

struct Whole_Conversion {
  Conversion_Status status = Conversion_Status::Not_A_Number;
  Whole value = 0;
};

// Floating: after trimming white space at both ends, an optional sign, digits with at most one
// decimal point (at least one digit), and an optional exponent e/E[sign]digits.
// "5", "5.", ".5", " 2 " convert; "", "abc", "0,5", "inf", "nan" do not. A number beyond the
// largest double is Out_Of_Range; one too small for the smallest subnormal converts to 0 (or -0).
Floating_Conversion convert_floating(std::string_view text);

// Whole: after trimming, an optional sign followed by decimal digits only ("2.0" and "1e1" do not).
Whole_Conversion convert_whole(std::string_view text);

}  // namespace orlenta
