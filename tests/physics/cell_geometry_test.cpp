/*
 * Checks the frame that carries a unit cell into the pattern: edges in nm with a along x and b in
 * the x-y plane, reciprocal components multiplied by the wavelength, and the two turns that give
 * the beam's direction. Components smaller in size than epsilon, a thousandth of the wavelength,
 * snap to 0, and the exact comparisons with zero rest on that. The later tests probe the threshold
 * itself, first through snap_component alone and then through whole cells.
 */
#include "physics/cell_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "approx.h"
#include "crystal/snap_component.h"
#include "physics/electron_wavelength.h"
#include "table_rows.h"
#include "test_cells.h"

namespace orlenta {
namespace {

using test::near;

// The absolute tolerances are half a unit in the last digit given: 0.81379 has five decimals,
// hence 5e-6.
TEST(Cell_Geometry, DefaultsGiveVolumeAndMeanReciprocalLength) {
  const Cell_Geometry g = test::first_pass_geometry();
  EXPECT_TRUE(near(g.wavelength, 0.0037014489, 0, 5e-11));
  EXPECT_TRUE(near(g.cell_volume, 0.81379, 0, 5e-6));
  EXPECT_TRUE(near(g.rec_const_ave, 0.0042308, 0, 5e-8));
  EXPECT_GT(g.b_y, 0);
  EXPECT_GT(g.c_z, 0);
  // |c| stays the typed length whatever the angles.
  EXPECT_TRUE(near(std::sqrt(g.c_x * g.c_x + g.c_y * g.c_y + g.c_z * g.c_z), 1, 1e-14));
}

// cos 90 degrees is about 6e-17 in doubles, so b_x, c_x and c_y reach 0 only through snapping;
// that is why they are compared exactly.
TEST(Cell_Geometry, RightAnglesSnapToAnExactOrthogonalFrame) {
  const double a = 0.3, b = 0.5, c = 0.7;
  const Cell_Geometry g = test::geometry_with({a, b, c, 90, 90, 90}, 0, 0, 1, 200);
  const double lambda = g.wavelength;
  EXPECT_EQ(g.b_x, 0.0);
  EXPECT_EQ(g.c_x, 0.0);
  EXPECT_EQ(g.c_y, 0.0);
  EXPECT_EQ(g.b_y, b);
  EXPECT_EQ(g.c_z, c);
  EXPECT_TRUE(near(g.cell_volume, a * b * c, 1e-15));

  // With right angles a reciprocal edge is 1 / length, here times lambda and so without a unit.
  EXPECT_TRUE(near(g.a_star_x, lambda / a, 1e-15));
  EXPECT_TRUE(near(g.b_star_y, lambda / b, 1e-15));
  EXPECT_TRUE(near(g.c_star_z, lambda / c, 1e-15));
  for (const double off_diagonal :
       {g.a_star_y, g.a_star_z, g.b_star_x, g.b_star_z, g.c_star_x, g.c_star_y}) {
    EXPECT_EQ(off_diagonal, 0.0);
  }
  // The mean of the three: (3.333 + 2 + 1.429) / 3 = 2.254 per nm, times lambda.
  EXPECT_TRUE(near(g.rec_const_ave, (lambda / a + lambda / b + lambda / c) / 3, 1e-15));
}

TEST(Cell_Geometry, HexagonalAxesKeepBothComponentsOfB) {
  const Cell_Geometry g = test::geometry_with({0.3, 0.3, 0.5, 90, 90, 120}, 0, 0, 1);
  // 0.3 cos 120 = -0.15 and 0.3 sin 120 = 0.25981; the obtuse angle shows in the sign of b_x.
  EXPECT_TRUE(near(g.b_x, -0.15, 1e-14));
  EXPECT_TRUE(near(g.b_y, 0.25981, 0, 5e-6));
  EXPECT_EQ(g.c_x, 0.0);
  EXPECT_EQ(g.c_y, 0.0);
  EXPECT_TRUE(near(g.cell_volume, 0.3 * 0.3 * 0.5 * std::sqrt(3.0) / 2, 1e-14));
}

struct Turn_Case {
  const char* name;
  test::Cell cell;
  Whole h, k, l;
  // H is the beam's azimuth in the x-y plane, V its tilt from z. A beam along z has no azimuth,
  // and the rows expect cos 1 and sin 0 for it.
  double cos_rot_H, sin_rot_H, cos_rot_V, sin_rot_V;
  double tolerance;  // absolute; 0 where the turn is exact
};

class Beam_Turns : public ::testing::TestWithParam<Turn_Case> {};

TEST_P(Beam_Turns, MatchExpectedCosinesAndSines) {
  const Turn_Case& tc = GetParam();
  const Cell_Geometry g = test::geometry_with(tc.cell, tc.h, tc.k, tc.l);
  EXPECT_TRUE(near(g.cos_rot_H, tc.cos_rot_H, 0, tc.tolerance));
  EXPECT_TRUE(near(g.sin_rot_H, tc.sin_rot_H, 0, tc.tolerance));
  EXPECT_TRUE(near(g.cos_rot_V, tc.cos_rot_V, 0, tc.tolerance));
  EXPECT_TRUE(near(g.sin_rot_V, tc.sin_rot_V, 0, tc.tolerance));
}

const double root_half = std::sqrt(0.5);
// With root_two_thirds, the cosine and sine of the 54.7 degrees between a cube's edge and its body
// diagonal.
const double root_third = std::sqrt(1.0 / 3);
const double root_two_thirds = std::sqrt(2.0 / 3);

// gamma = 80 leaves rounding noise in c_y that only snapping removes, so rho^2 is exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Beams, Beam_Turns,
    ::testing::Values(
        Turn_Case{"AlongC", {0.4, 0.5, 0.6, 90, 90, 80}, 0, 0, 1, 1, 0, 1, 0, 0},
        Turn_Case{"AgainstC", {0.4, 0.5, 0.6, 90, 90, 80}, 0, 0, -1, 1, 0, -1, 0, 0},
        Turn_Case{"AlongA", test::cubic(0.4), 1, 0, 0, 1, 0, 0, 1, 0},
        Turn_Case{"AlongB", test::cubic(0.4), 0, 1, 0, 0, 1, 0, 1, 1e-15},
        Turn_Case{"FaceDiagonal", test::cubic(0.4), 1, 1, 0, root_half, root_half, 0, 1, 1e-15},
        Turn_Case{"BodyDiagonal", test::cubic(0.4), 1, 1, 1, root_half, root_half, root_third,
                  root_two_thirds, 1e-15},
        Turn_Case{"NegativeXY", test::cubic(0.4), -1, -1, 0, -root_half, -root_half, 0, 1, 1e-15}),
    test::Row_Name());

TEST(Snap_Component, KeepsMagnitudeEqualToEpsilonAndZeroesBelow) {
  const double epsilon = electron_wavelength(100) / 1000;
  // The neighbouring double under epsilon, so that the two values tell < from <= in the
  // comparison.
  const double just_below = std::nextafter(epsilon, 0.0);
  EXPECT_EQ(snap_component(epsilon, epsilon), epsilon);
  EXPECT_EQ(snap_component(-epsilon, epsilon), -epsilon);
  EXPECT_EQ(snap_component(just_below, epsilon), 0.0);
  EXPECT_EQ(snap_component(-just_below, epsilon), 0.0);
  // EXPECT_EQ takes -0.0 for 0.0, so the sign bit needs a check of its own.
  EXPECT_FALSE(std::signbit(snap_component(-just_below, epsilon)));
  EXPECT_EQ(snap_component(0.25, epsilon), 0.25);
  EXPECT_TRUE(std::isnan(snap_component(std::numeric_limits<double>::quiet_NaN(), epsilon)));
}

// With gamma = 0, b_x = b cos 0 = b exactly, so b sets the component to epsilon or just below.
TEST(Cell_Geometry, SnapsDirectComponentJustBelowEpsilonOnly) {
  // This must equal the threshold geometry_with uses when no voltage is given; otherwise two
  // neighbouring doubles would fall on the same side of it.
  const double epsilon = electron_wavelength(100) / 1000;
  const double just_below = std::nextafter(epsilon, 0.0);
  const Cell_Geometry at = test::geometry_with({1, epsilon, 1, 90, 90, 0}, 0, 0, 1);
  const Cell_Geometry below = test::geometry_with({1, just_below, 1, 90, 90, 0}, 0, 0, 1);
  EXPECT_EQ(at.b_x, epsilon);
  EXPECT_EQ(below.b_x, 0.0);
}

struct Reciprocal_Snap_Case {
  const char* name;
  double a;  // nm, cubic; lambda / a against epsilon = lambda / 1000
  bool kept;
};

class Reciprocal_Snapping : public ::testing::TestWithParam<Reciprocal_Snap_Case> {};

// The dimensionless reciprocal components meet the same threshold, so a cell above 1000 nm
// loses them all.
TEST_P(Reciprocal_Snapping, UsesTheLengthThresholdOnDimensionlessComponents) {
  // At 100 kV epsilon is 3.7e-6: a = 500 gives lambda / a = 7.4e-6, which stays, and a = 2000
  // gives 1.85e-6, which becomes 0.
  const Cell_Geometry g = test::geometry_with(test::cubic(GetParam().a), 0, 0, 1);
  if (GetParam().kept) {
    EXPECT_TRUE(near(g.a_star_x, g.wavelength / GetParam().a, 1e-14));
    EXPECT_TRUE(near(g.c_star_z, g.wavelength / GetParam().a, 1e-14));
  } else {
    EXPECT_EQ(g.a_star_x, 0.0);
    EXPECT_EQ(g.b_star_y, 0.0);
    EXPECT_EQ(g.c_star_z, 0.0);
  }
  // The scaled lengths are not snapped.
  EXPECT_TRUE(near(g.rec_const_ave, g.wavelength / GetParam().a, 1e-14));
}

INSTANTIATE_TEST_SUITE_P(CellSizes, Reciprocal_Snapping,
                         ::testing::Values(Reciprocal_Snap_Case{"nm500", 500, true},
                                           Reciprocal_Snap_Case{"nm2000", 2000, false}),
                         test::Row_Name());

}  // namespace
}  // namespace orlenta
