/*
 * Tests the rules a pattern request must pass, each at the values where its verdict flips. A row
 * starts from the builder's default request, changes it and states the one Rule_Break that
 * check_request should return, or nothing for a pass. Since a single break comes back even when
 * several rules are broken, some rows pin the order of the checks. The deviation typed as a
 * percentage has a check of its own, tested at the end.
 */
#include "physics/request_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>

#include "request_builder.h"
#include "table_rows.h"

namespace orlenta {

// Lets googletest print a readable break in failure messages. It stands in the namespace of
// Rule_Break, outside the unnamed one, because argument-dependent lookup searches there.
void PrintTo(const Rule_Break& broken, std::ostream* os) {
  *os << "rule " << static_cast<int>(broken.rule) << " of constant "
      << static_cast<int>(broken.constant);
}

namespace {

using ::orlenta::PrintTo;
using enum Request_Rule;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// The smallest double above 0, so it and its negative lie right next to a boundary at 0.
constexpr double smallest = std::numeric_limits<double>::denorm_min();

// The next double upwards, for a value just outside an inclusive upper limit.
double above(double x) {
  return std::nextafter(x, infinity);
}
double below(double x) {
  return std::nextafter(x, -infinity);
}

// Rules that concern no cell constant, such as those for beam or voltage, are expected with the
// default constant a, so these breaks must carry a as well.
Rule_Break broke(Request_Rule rule, Cell_Constant constant = Cell_Constant::a) {
  return {rule, constant};
}

// One rule at its boundary: the request, and the rule it breaks (nothing: it passes).
struct Rule_Case {
  const char* name;
  // Edits a fresh default request, so whatever it leaves alone still passes.
  std::function<void(test::Request_Builder&)> change;
  std::optional<Rule_Break> expected;
};

class Check_Request : public ::testing::TestWithParam<Rule_Case> {};

// The row FirstPass changes nothing and so proves that the starting request passes; without that
// the other rows would say little.
TEST_P(Check_Request, BreaksTheRuleAtItsBoundary) {
  test::Request_Builder request = test::request();
  GetParam().change(request);
  EXPECT_EQ(check_request(request), GetParam().expected);
}

// Lengths come first, then alpha, beta and gamma in degrees, each opposite the length in the same
// place.
Unit_Cell cell(double a, double b, double c, double alpha, double beta, double gamma) {
  return {a, b, c, alpha, beta, gamma};
}

// Finiteness is checked over all lengths before sign: with a = 0 and b infinite the break names b.
// Angles form a cell only if their sum stays below 360 and each is less than the sum of the other
// two: 120, 120, 120 reaches 360, and 100 = 40 + 60 is flat, while 99.9 passes. Negative zero
// counts as zero, so it fails as a length. The deviation range includes both 0 and 1, the order
// range both 1 and 10.
INSTANTIATE_TEST_SUITE_P(
    Rules, Check_Request,
    ::testing::Values(
        Rule_Case{"FirstPass", [](auto&) {}, std::nullopt},
        Rule_Case{"LengthInfinite", [](auto& r) { r.cell(cell(infinity, 1, 1, 90, 90, 90)); },
                  broke(length_finite)},
        Rule_Case{"LengthNotANumber", [](auto& r) { r.cell(cell(1, not_a_number, 1, 90, 90, 90)); },
                  broke(length_finite, Cell_Constant::b)},
        Rule_Case{"LengthZero", [](auto& r) { r.cell(cell(1, 1, 0, 90, 90, 90)); },
                  broke(length_positive, Cell_Constant::c)},
        Rule_Case{"LengthNegativeZero", [](auto& r) { r.cell(cell(-0.0, 1, 1, 90, 90, 90)); },
                  broke(length_positive)},
        Rule_Case{"LengthSmallestDouble", [](auto& r) { r.cell(cell(smallest, 1, 1, 90, 90, 90)); },
                  std::nullopt},
        Rule_Case{"FiniteBeforePositive", [](auto& r) { r.cell(cell(0, infinity, 1, 90, 90, 90)); },
                  broke(length_finite, Cell_Constant::b)},
        Rule_Case{"AngleNotANumber", [](auto& r) { r.cell(cell(1, 1, 1, 90, not_a_number, 90)); },
                  broke(angle_finite, Cell_Constant::beta)},
        Rule_Case{"AngleZero", [](auto& r) { r.cell(cell(1, 1, 1, 0, 90, 90)); },
                  broke(angle_range, Cell_Constant::alpha)},
        Rule_Case{"AngleHalfTurn", [](auto& r) { r.cell(cell(1, 1, 1, 90, 90, 180)); },
                  broke(angle_range, Cell_Constant::gamma)},
        // Just inside the range the angle passes, and the cell it leaves is flat.
        Rule_Case{"AngleBelowHalfTurn", [](auto& r) { r.cell(cell(1, 1, 1, below(180), 90, 90)); },
                  broke(angles_form_cell, Cell_Constant::alpha)},
        Rule_Case{"ThreeAnglesOf120", [](auto& r) { r.cell(cell(1, 1, 1, 120, 120, 120)); },
                  broke(angles_form_cell, Cell_Constant::alpha)},
        Rule_Case{"OneAngleTheSumOfTheOthers", [](auto& r) { r.cell(cell(1, 1, 1, 100, 40, 60)); },
                  broke(angles_form_cell, Cell_Constant::alpha)},
        Rule_Case{"OneAngleJustBelowTheSum", [](auto& r) { r.cell(cell(1, 1, 1, 99.9, 40, 60)); },
                  std::nullopt},
        Rule_Case{"BeamNowhere", [](auto& r) { r.zone(0, 0, 0); }, broke(beam_direction)},
        Rule_Case{"BeamAlongC", [](auto& r) { r.zone(0, 0, -1); }, std::nullopt},
        Rule_Case{"VoltageInfinite", [](auto& r) { r.voltage(infinity); }, broke(voltage_finite)},
        Rule_Case{"VoltageZero", [](auto& r) { r.voltage(0); }, broke(voltage_positive)},
        Rule_Case{"VoltageSmallestDouble", [](auto& r) { r.voltage(smallest); }, std::nullopt},
        Rule_Case{"CameraNotANumber", [](auto& r) { r.camera(not_a_number); },
                  broke(camera_finite)},
        Rule_Case{"CameraNegative", [](auto& r) { r.camera(-smallest); }, broke(camera_positive)},
        Rule_Case{"DeviationNone", [](auto& r) { r.deviation(0); }, std::nullopt},
        Rule_Case{"DeviationBelowNone", [](auto& r) { r.deviation(-smallest); },
                  broke(deviation_range)},
        Rule_Case{"DeviationWhole", [](auto& r) { r.deviation(1); }, std::nullopt},
        Rule_Case{"DeviationAboveWhole", [](auto& r) { r.deviation(above(1)); },
                  broke(deviation_range)},
        // Its percentage overflows; the fraction itself is finite.
        Rule_Case{"DeviationHuge", [](auto& r) { r.deviation(1e307); }, broke(deviation_range)},
        Rule_Case{"DeviationInfinite", [](auto& r) { r.deviation(infinity); },
                  broke(deviation_finite)},
        Rule_Case{"OrderZero", [](auto& r) { r.order(0); }, broke(order_range)},
        Rule_Case{"OrderOne", [](auto& r) { r.order(1); }, std::nullopt},
        Rule_Case{"OrderTen", [](auto& r) { r.order(10); }, std::nullopt},
        Rule_Case{"OrderEleven", [](auto& r) { r.order(11); }, broke(order_range)},
        // The groups in order: the cell before the beam, the beam before the order.
        Rule_Case{"CellFirst",
                  [](auto& r) { r.cell(cell(0, 1, 1, 90, 90, 90)).zone(0, 0, 0).order(0); },
                  broke(length_positive)},
        Rule_Case{"BeamBeforeOrder", [](auto& r) { r.zone(0, 0, 0).order(0); },
                  broke(beam_direction)}),
    test::Row_Name{});

// The form checks the percentage as typed: one so small that its fraction rounds to -0 is still
// below the range.
TEST(Check_Deviation_Percent, HoldsTheTypedPercentage) {
  EXPECT_EQ(check_deviation_percent(-smallest), broke(deviation_range));
  // Dividing by 100 underflows to -0, which compares equal to 0 and so lies inside the range. A
  // check of the fraction alone would let the negative percentage through.
  EXPECT_EQ(check_request(test::request().deviation(-smallest / 100)), std::nullopt);
  EXPECT_EQ(check_deviation_percent(0), std::nullopt);
  EXPECT_EQ(check_deviation_percent(100), std::nullopt);
  EXPECT_EQ(check_deviation_percent(above(100)), broke(deviation_range));
  // Comparisons with NaN are false, so the finite check has to come first for the right rule to be
  // named.
  EXPECT_EQ(check_deviation_percent(not_a_number), broke(deviation_finite));
}

}  // namespace
}  // namespace orlenta
