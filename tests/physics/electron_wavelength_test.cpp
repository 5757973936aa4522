#include "physics/electron_wavelength.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orlenta
