#include "physics/electron_wavelength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "approx.h"

namespace orlenta {
namespace {

struct Wavelength_Case {
  const char* name;
  double accvolt;     // kV
  double wavelength;  // nm, to ten decimals
};

class Electron_Wavelength : public ::testing::TestWithParam<Wavelength_Case> {};

// The reference values carry ten decimals, so they hold to half a unit of the last one.
TEST_P(Electron_Wavelength, MatchesRelativisticValue) {
  EXPECT_TRUE(test::near(electron_wavelength(GetParam().accvolt), GetParam().wavelength, 0, 5e-11));
}

INSTANTIATE_TEST_SUITE_P(Voltages, Electron_Wavelength,
                         ::testing::Values(Wavelength_Case{"kV100", 100, 0.0037014489},
                                           Wavelength_Case{"kV200", 200, 0.0025079424},
                                           Wavelength_Case{"kV300", 300, 0.0019687555}),
                         [](const auto& row) { return row.param.name; });

// Where the relativistic term dominates, lambda = 1.22643 / (accvolt sqrt(1000 x 9784.75 / 10^7))
// to far below a part in 10^12; the product under the root overflows from about 1.4e154 kV.
class Huge_Voltage : public ::testing::TestWithParam<double> {};

TEST_P(Huge_Voltage, GivesTheFiniteWavelengthNotZero) {
  const double accvolt = GetParam();
  const double expected = 1.22643 / (accvolt * std::sqrt(0.978475));
  const double wavelength = electron_wavelength(accvolt);
  EXPECT_GT(wavelength, 0.0);
  EXPECT_TRUE(test::near(wavelength, expected, 1e-12)) << wavelength << " vs " << expected;
}

INSTANTIATE_TEST_SUITE_P(Voltages, Huge_Voltage,
                         ::testing::Values(1e150, 1.4e154, 1e300, 1.7e308,
                                           std::numeric_limits<double>::max()));

}  // namespace
}  // namespace orlenta
