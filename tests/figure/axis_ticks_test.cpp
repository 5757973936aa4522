/*
 * Checks how an axis interval becomes tick positions and how a position becomes its text. Fixed
 * intervals are compared with worked answers, a sweep over many spans checks the tick count and
 * the form of the step, and intervals without a usable width must give an empty list. The text
 * cases pass their value and decimals directly, so they do not depend on the choice of ticks.
 */
#include "figure/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "approx.h"
#include "table_rows.h"

namespace orlenta {
namespace {

struct Ticks_Case {
  const char* name;
  double lo;
  double hi;
  double step;
  std::vector<double> values;
};

class Nice_Ticks : public ::testing::TestWithParam<Ticks_Case> {};

TEST_P(Nice_Ticks, Step_And_Values) {
  const Ticks_Case& c = GetParam();
  const Axis_Ticks ticks = nice_ticks(c.lo, c.hi);
  EXPECT_TRUE(test::near(ticks.step, c.step, 1e-12));
  // Stops the test on a wrong count, because the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(ticks.values.size(), c.values.size());
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    EXPECT_TRUE(test::near(ticks.values[i], c.values[i], 1e-12, 1e-15)) << i;
  }
}

// In each row the step is the finest of 1, 2 or 5 times a power of ten that leaves at most nine
// ticks: from -2.2 to 2.2 a step of 0.2 would give 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nice_Ticks,
    ::testing::Values(
        Ticks_Case{"Cubic_Pattern_With_Extinct_Spots",
                   -31.35,
                   31.35,
                   10.0,
                   {-30, -20, -10, 0, 10, 20, 30}},
        Ticks_Case{"Cubic_Pattern_Allowed_Only", -25.08, 25.08, 10.0, {-20, -10, 0, 10, 20}},
        Ticks_Case{"Widened_Zero_Range_Keeps_Its_Ends", -1.0, 1.0, 0.5, {-1, -0.5, 0, 0.5, 1}},
        Ticks_Case{"Nine_Ticks_Still_Fit", -2.2, 2.2, 0.5, {-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2}},
        Ticks_Case{"Unit_Interval", 0.0, 1.0, 0.2, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        Ticks_Case{"Small_Decimal_Steps", 0.0, 0.3, 0.05, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}},
        Ticks_Case{"Hundreds", 100.0, 1000.0, 200.0, {200, 400, 600, 800, 1000}},
        Ticks_Case{"Far_From_Zero",
                   1e6,
                   1e6 + 10.0,
                   2.0,
                   {1e6, 1e6 + 2, 1e6 + 4, 1e6 + 6, 1e6 + 8, 1e6 + 10}}),
    test::Row_Name());

TEST(Nice_Ticks, Counts_Stay_Between_Four_And_Nine_Over_Many_Spans) {
  for (double span = 0.013; span < 5000.0; span *= 1.37) {
    const Axis_Ticks ticks = nice_ticks(-span / 2.0, span / 2.0);
    EXPECT_GE(ticks.values.size(), 4u) << span;
    EXPECT_LE(ticks.values.size(), 9u) << span;
    // Brings the step to its leading digit: 0.5 has the exponent -1, and 0.5 / 0.1 is 5. The 1e-9
    // keeps a power of ten whose logarithm comes out just below an integer from yielding 10
    // instead of 1.
    const double mantissa = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step) + 1e-9));
    EXPECT_TRUE(test::near(mantissa, 1.0, 1e-9) || test::near(mantissa, 2.0, 1e-9) ||
                test::near(mantissa, 5.0, 1e-9))
        << ticks.step;
  }
}

TEST(Nice_Ticks, Interval_Without_Width_Or_Not_Finite_Has_No_Ticks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(nice_ticks(0.0, 0.0).values.empty());
  EXPECT_TRUE(nice_ticks(1.0, -1.0).values.empty());
  EXPECT_TRUE(nice_ticks(nan, 1.0).values.empty());
  EXPECT_TRUE(nice_ticks(-inf, inf).values.empty());
  // Both ends are finite, but their distance, 2e308, overflows a double to infinity.
  EXPECT_TRUE(nice_ticks(-1e308, 1e308).values.empty());
}

struct Text_Case {
  double value;
  int decimals;
  const char* text;
};

TEST(Tick_Text, Plain_Decimals_Without_Trailing_Zeros_With_A_True_Minus) {
  // The minus sign is U+2212 (in UTF-8), not the hyphen "-".
  const Text_Case cases[] = {
      {-20.0, 0, "\u221220"},
      {0.0, 0, "0"},
      {2.5, 1, "2.5"},
      {2.0, 1, "2"},
      {-0.0, 1, "0"},
      {0.15, 2, "0.15"},
      {0.1 * 3.0, 1, "0.3"},
      {3e-7, 7, "0.0000003"},
      {1234567.0, 0, "1234567"},
      {-1e6, 0, "\u22121000000"},
      {-0.5, 1, "\u22120.5"},
      {-0.04, 1, "0"},
  };
  // The list includes rounding traps: 0.1 * 3.0 lies slightly above 0.3, and -0.04 rounds to zero
  // at one decimal, so it must lose its minus too.
  for (const Text_Case& c : cases) {
    EXPECT_EQ(tick_text(c.value, c.decimals), c.text) << c.value;
  }
}

}  // namespace
}  // namespace orlenta
