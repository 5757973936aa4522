/*
 * Checks plane_spacing against d = 1 / |g| worked out by hand from the cell edges and angles. Each
 * test builds a Cell_Geometry from a cell, then asks for the spacing of one h k l. Ordinary cubic
 * and hexagonal cells come first, then a triclinic one, edges near the limits of double, and the
 * origin.
 */
#include "physics/plane_spacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "approx.h"
#include "test_cells.h"

namespace orlenta {
namespace {

struct Spacing_Case {
  const char* name;
  test::Cell cell;
  int h, k, l;
  double spacing;  // nm
};

class Plane_Spacing : public ::testing::TestWithParam<Spacing_Case> {};

TEST_P(Plane_Spacing, FollowsTheReciprocalVector) {
  const Spacing_Case& sc = GetParam();
  // The zone and voltage only complete the geometry; the expected spacing depends on the cell and
  // the indices alone.
  const Cell_Geometry g = test::geometry_with(sc.cell, 0, 0, 1, 200);
  EXPECT_TRUE(test::near(plane_spacing(g, sc.h, sc.k, sc.l), sc.spacing, 1e-13));
}

// In the hexagonal cell 1/d^2 = 4(h^2 + hk + k^2) / (3a^2) + l^2/c^2, so (1 1 0) gives 4/a^2 and d
// = 0.3 / 2 = 0.15.
INSTANTIATE_TEST_SUITE_P(
    Reflections, Plane_Spacing,
    ::testing::Values(
        Spacing_Case{"Cubic100", test::cubic(0.4), 1, 0, 0, 0.4},
        Spacing_Case{"Cubic200", test::cubic(0.4), 2, 0, 0, 0.2},
        Spacing_Case{"Cubic111", test::cubic(0.4), 1, 1, 1, 0.4 / std::sqrt(3.0)},
        Spacing_Case{"CubicNegative", test::cubic(0.4), 0, -2, 2, 0.4 / std::sqrt(8.0)},
        Spacing_Case{
            "Hexagonal100", {0.3, 0.3, 0.5, 90, 90, 120}, 1, 0, 0, 0.3 * std::sqrt(3.0) / 2},
        Spacing_Case{"Hexagonal110", {0.3, 0.3, 0.5, 90, 90, 120}, 1, 1, 0, 0.15},
        Spacing_Case{"Hexagonal001", {0.3, 0.3, 0.5, 90, 90, 120}, 0, 0, 1, 0.5}),
    [](const auto& row) { return row.param.name; });

// 1 / d(100) is the area of the b-c face over the volume.
TEST(Plane_Spacing, TriclinicSpacingIsVolumeOverFaceArea) {
  const Cell_Geometry g = test::first_pass_geometry();
  const double face = 1.0 * 1.0 * std::sin(60 * std::numbers::pi / 180);
  EXPECT_TRUE(test::near(plane_spacing(g, 1, 0, 0), g.cell_volume / face, 1e-13));
  // The volume here is a literal, so an error in g.cell_volume cannot cancel out as it could
  // above. Its five decimals limit the match to an absolute 1e-5; d is about 0.9397.
  EXPECT_TRUE(test::near(plane_spacing(g, 1, 0, 0), 0.81379 / face, 0, 1e-5));
}

// Orthorhombic cells far from atomic sizes: d = 1 / sqrt(h^2/a^2 + k^2/b^2 + l^2/c^2), whose
// squares would leave the range of doubles; the values are worked out by hand.
struct Extreme_Case {
  const char* name;
  double a;  // nm; b = c = 1 nm
  int h, k, l;
  double spacing;  // nm
};

class Extreme_Cell : public ::testing::TestWithParam<Extreme_Case> {};

TEST_P(Extreme_Cell, SpacingStaysFiniteAndTrue) {
  const Extreme_Case& ec = GetParam();
  const Cell_Geometry g = test::geometry_with({ec.a, 1, 1, 90, 90, 90}, 0, 0, 1, 100);
  EXPECT_TRUE(test::near(plane_spacing(g, ec.h, ec.k, ec.l), ec.spacing, 1e-12))
      << plane_spacing(g, ec.h, ec.k, ec.l);
}

// For a = 1e-160, (1/a)^2 = 1e320 overflows, which would turn d into 0; for a = 1e300, (2/a)^2
// underflows to 0, which would make the spacing of (2 0 0) infinite. In the mixed rows the larger
// term decides: (2 1 0) at 1e300 leaves only k^2/b^2 = 1.
INSTANTIATE_TEST_SUITE_P(Cells, Extreme_Cell,
                         ::testing::Values(Extreme_Case{"Tiny200", 1e-160, 2, 0, 0, 5e-161},
                                           Extreme_Case{"Tiny110", 1e-160, 1, 1, 0, 1e-160},
                                           Extreme_Case{"Tiny010", 1e-160, 0, 1, 0, 1.0},
                                           Extreme_Case{"Huge200", 1e300, 2, 0, 0, 5e299},
                                           Extreme_Case{"Huge210", 1e300, 2, 1, 0, 1.0},
                                           Extreme_Case{"Huge002", 1e300, 0, 0, 2, 0.5}),
                         [](const auto& row) { return row.param.name; });

TEST(Plane_Spacing, OriginHasNoPlanes) {
  const Cell_Geometry g = test::geometry_with(test::cubic(0.4), 0, 0, 1);
  // |g| is 0 here, so the spacing is infinite. The comparison is exact because infinity minus
  // infinity is NaN, which no tolerance on a difference accepts.
  EXPECT_EQ(plane_spacing(g, 0, 0, 0), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace orlenta
