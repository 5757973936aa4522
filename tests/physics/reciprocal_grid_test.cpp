/*
 * Checks how a grid of reciprocal points becomes a list of excited spots with screen positions and
 * weights. The tests build a Cell_Geometry from a cell, a beam and a voltage, pass it to
 * excited_points with an order, a camera constant and a deviation fraction, and compare the
 * parallel lists indices_all and diff_spot_all row by row. A grid position holds the Miller index
 * plus the order n, so (n, n, n) is the origin. The single-point functions are tested on their own
 * and also serve to rebuild whole patterns as a reference.
 */
#include "physics/reciprocal_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "approx.h"
#include "physics/cell_geometry.h"
#include "symmetry_check.h"
#include "table_rows.h"
#include "test_cells.h"

namespace orlenta {
namespace {

using test::near;

struct Weight_Case {
  const char* name;
  // Signed distance from the zero plane: a positive z pulls the weight below 1, a negative one
  // lifts it above 1.
  double z;
  double rec_const_ave;
  // Scales rec_const_ave to the half-width of the accepted band. At 0 the band does not vanish but
  // takes |z| below 1e-10; a negative fraction accepts nothing.
  double deviation_fraction;
  double weight;
};

class Spot_Weight : public ::testing::TestWithParam<Weight_Case> {};

// Exact comparison holds because the fractional weights come from powers of two: z = 0.0625 over t
// = 0.125 gives 1 - 0.5 = 0.5 without rounding.
TEST_P(Spot_Weight, FollowsSignedDistanceFromZeroPlane) {
  const Weight_Case& wc = GetParam();
  EXPECT_EQ(spot_weight(wc.z, wc.rec_const_ave, wc.deviation_fraction), wc.weight);
}

// rec_const_ave 0.5 and fraction 0.25 give the threshold t = 0.125 exactly.
INSTANTIATE_TEST_SUITE_P(
    Distances, Spot_Weight,
    ::testing::Values(Weight_Case{"OnPlane", 0, 0.5, 0.25, 1},
                      Weight_Case{"HalfwayBeamSide", 0.0625, 0.5, 0.25, 0.5},
                      Weight_Case{"HalfwayOtherSide", -0.0625, 0.5, 0.25, 1.5},
                      Weight_Case{"AtThreshold", 0.125, 0.5, 0.25, 0},
                      Weight_Case{"AtThresholdOtherSide", -0.125, 0.5, 0.25, 0},
                      Weight_Case{"BeyondThreshold", 0.2, 0.5, 0.25, 0},
                      Weight_Case{"ZeroDeviationOnPlane", 0, 0.5, 0, 1},
                      Weight_Case{"ZeroDeviationNearPlane", -9e-11, 0.5, 0, 1},
                      Weight_Case{"ZeroDeviationAtLimit", 1e-10, 0.5, 0, 0},
                      Weight_Case{"ZeroDeviationAtLimitOtherSide", -1e-10, 0.5, 0, 0},
                      Weight_Case{"NegativeDeviation", 0, 0.5, -0.1, 0}),
    test::Row_Name());

TEST(Spot_Weight, JustInsideThresholdIsSmallButPositive) {
  // The double just below 0.125 is 0.125 - 2^-56, so the weight is 2^-56 / 0.125 = 2^-53, about
  // 1.1e-16. It must not come out as 0, since a zero weight means that the point is left out of
  // the pattern.
  const double weight = spot_weight(std::nextafter(0.125, 0.0), 0.5, 0.25);
  EXPECT_GT(weight, 0);
  EXPECT_LT(weight, 1e-15);
}

struct Beam_Case {
  const char* name;
  test::Cell cell;
  Whole h, k, l;
};

class Turn_To_Beam : public ::testing::TestWithParam<Beam_Case> {};

// Feeds the beam through the rotation that is built from it: the result must lie on +z with its
// length kept, which a wrong sign or a swapped axis would spoil.
TEST_P(Turn_To_Beam, BringsTheBeamOntoPlusZ) {
  const Beam_Case& bc = GetParam();
  const Cell_Geometry g = test::geometry_with(bc.cell, bc.h, bc.k, bc.l);
  const double length = std::sqrt(g.incident_x * g.incident_x + g.incident_y * g.incident_y +
                                  g.incident_z * g.incident_z);
  const Turned_Point beam = turn_to_beam(g, g.incident_x, g.incident_y, g.incident_z);
  // The expected value is 0, where a relative tolerance means nothing, so the absolute one is
  // scaled by the beam's length.
  EXPECT_TRUE(near(beam.x, 0, 0, 1e-14 * length));
  EXPECT_TRUE(near(beam.y, 0, 0, 1e-14 * length));
  EXPECT_TRUE(near(beam.z, length, 1e-14));
  // A sine that is not negative keeps the tilt between 0 and 180 degrees, so the sense of the turn
  // is fixed.
  EXPECT_GE(g.sin_rot_V, 0);
}

// CubicDown is the edge case: a beam along -z has no part across z from which to take a direction
// for the tilt.
INSTANTIATE_TEST_SUITE_P(
    Beams, Turn_To_Beam,
    ::testing::Values(Beam_Case{"TriclinicDefaults", {1, 1, 1, 60, 70, 80}, 1, 1, 1},
                      Beam_Case{"TriclinicSkew", {0.5, 0.7, 0.9, 75, 100, 110}, 3, -1, 2},
                      Beam_Case{"Hexagonal", {0.3, 0.3, 0.5, 90, 90, 120}, 2, 1, 0},
                      Beam_Case{"Monoclinic", {0.4, 0.6, 0.5, 90, 105, 90}, 1, 0, 1},
                      Beam_Case{"CubicDown", test::cubic(0.4), 0, 0, -1},
                      Beam_Case{"CubicBackward", test::cubic(0.4), -1, -2, -3}),
    test::Row_Name());

// Order 5 spans 11 x 11 x 11 grid points, of which 3 * 5 * 6 + 1 = 91 satisfy h + k + l = 0.
TEST(Excited_Points, DefaultsGiveTheZeroLayerOfTheZone111) {
  const Cell_Geometry g = test::first_pass_geometry();
  const Diffraction_Result r = excited_points(g, 5, 1, 0.1);
  ASSERT_EQ(r.indices_all.size(), 91u);
  ASSERT_EQ(r.diff_spot_all.size(), 91u);
  for (std::size_t row = 0; row < r.indices_all.size(); ++row) {
    const Grid_Position& p = r.indices_all[row];
    // The indices carry the offset 5 each, so i + j + m - 15 is h + k + l.
    EXPECT_EQ(p.i + p.j + p.m - 15, 0) << row;
    EXPECT_TRUE(near(r.diff_spot_all[row].weight, 1, 0, 1e-12)) << row;
  }
  EXPECT_EQ(r.hkl_order, 5);
  EXPECT_EQ(r.rec_const_ave, g.rec_const_ave);
  // excited_points fills the full lists only; sorting the rows into allowed and extinct ones is
  // left to split_by_centring.
  EXPECT_TRUE(r.indices.empty());
  EXPECT_TRUE(r.indices_ext.empty());
}

// Rows follow the grid with i slowest and m fastest, and indices stay within 0 to 2n, here 0 to 8.
TEST(Excited_Points, KeepGridOrderAndRange) {
  const Cell_Geometry g = test::geometry_with({0.5, 0.7, 0.9, 75, 100, 110}, 3, -1, 2);
  const Diffraction_Result r = excited_points(g, 4, 1, 1);
  ASSERT_GT(r.indices_all.size(), 1u);
  for (std::size_t row = 0; row < r.indices_all.size(); ++row) {
    const Grid_Position& p = r.indices_all[row];
    for (const int index : {p.i, p.j, p.m}) {
      EXPECT_GE(index, 0);
      EXPECT_LE(index, 8);
    }
    if (row > 0) {
      const Grid_Position& q = r.indices_all[row - 1];
      // Strictly less, so a repeated position fails as well as a misplaced one.
      EXPECT_LT(std::tie(q.i, q.j, q.m), std::tie(p.i, p.j, p.m)) << row;
    }
  }
}

// The parameter is the deviation fraction; both values must give the same layer.
class Cubic_Zone_001 : public ::testing::TestWithParam<double> {};

// a = 0.5 nm at 200 kV: neighbouring spots lambda / a 1 m 1000 = 5.0159 mm apart.
TEST_P(Cubic_Zone_001, GivesTheSquareZeroLayer) {
  const Cell_Geometry g = test::geometry_with(test::cubic(0.5), 0, 0, 1, 200);
  const double spacing = g.wavelength / 0.5 * 1000;
  EXPECT_TRUE(near(spacing, 5.0159, 0, 5e-5));
  const Diffraction_Result r = excited_points(g, 5, 1, GetParam());
  // The layer l = 0 alone is excited: 11 x 11 = 121 points, with m = 5 throughout.
  ASSERT_EQ(r.indices_all.size(), 121u);
  for (std::size_t row = 0; row < r.indices_all.size(); ++row) {
    const Grid_Position& p = r.indices_all[row];
    const Spot& s = r.diff_spot_all[row];
    EXPECT_EQ(p.m, 5) << row;
    // The absolute tolerance serves the row and column through the origin, where the expected
    // coordinate is 0.
    EXPECT_TRUE(near(s.x, (p.i - 5) * spacing, 1e-13, 1e-12)) << row;
    EXPECT_TRUE(near(s.y, (p.j - 5) * spacing, 1e-13, 1e-12)) << row;
    EXPECT_EQ(s.weight, 1.0) << row;
  }
}

// The parameter is a bare double without a name field, so the test names are made here; googletest
// needs them unique and free of characters such as the decimal point.
INSTANTIATE_TEST_SUITE_P(Deviations, Cubic_Zone_001, ::testing::Values(0.1, 0.0),
                         [](const auto& row) {
                           return row.param == 0 ? std::string("Zero") : std::string("TenPercent");
                         });

struct Pattern_Case {
  const char* name;
  test::Cell cell;
  Whole h, k, l;
  Whole order;
  double deviation_fraction;
};

// The orders include both ends of the accepted range, 1 and 10, and the fractions both ends of
// theirs, 0 and 1.
const Pattern_Case pattern_cases[] = {
    {"TriclinicDefaults", {1, 1, 1, 60, 70, 80}, 1, 1, 1, 5, 0.1},
    {"TriclinicSkewWide", {0.5, 0.7, 0.9, 75, 100, 110}, 3, -1, 2, 4, 1},
    {"HexagonalZeroDeviation", {0.3, 0.3, 0.5, 90, 90, 120}, 2, 1, 0, 6, 0},
    {"MonoclinicOrderOne", {0.4, 0.6, 0.5, 90, 105, 90}, 1, 0, 1, 1, 0.5},
    {"RhombohedralOrderTen", {0.6, 0.6, 0.6, 80, 80, 80}, 1, 1, 1, 10, 0.3},
    {"CubicDown", {0.4, 0.4, 0.4, 90, 90, 90}, 0, 0, -1, 3, 0.1},
};

class Pattern_Invariants : public ::testing::TestWithParam<Pattern_Case> {};

// At the origin z is 0 whatever the cell and the beam, so position and weight must be exact.
// Counting the hits catches a missing origin, which the loop alone would pass over.
TEST_P(Pattern_Invariants, OriginIsCentralWithWeightOne) {
  const Pattern_Case& pc = GetParam();
  const Cell_Geometry g = test::geometry_with(pc.cell, pc.h, pc.k, pc.l);
  const Diffraction_Result r = excited_points(g, pc.order, 1.5, pc.deviation_fraction);
  const int n = static_cast<int>(pc.order);
  std::size_t origins = 0;
  for (std::size_t row = 0; row < r.indices_all.size(); ++row) {
    if (r.indices_all[row] == Grid_Position{n, n, n}) {
      ++origins;
      EXPECT_EQ(r.diff_spot_all[row].x, 0.0);
      EXPECT_EQ(r.diff_spot_all[row].y, 0.0);
      EXPECT_EQ(r.diff_spot_all[row].weight, 1.0);
    }
  }
  EXPECT_EQ(origins, 1u);
}

// Opposite points lie at z and -z, so their weights 1 - z/t and 1 + z/t add up to 2 and either
// both are excited or neither is.
TEST_P(Pattern_Invariants, ExcitedSetIsSymmetricThroughTheOrigin) {
  const Pattern_Case& pc = GetParam();
  const Cell_Geometry g = test::geometry_with(pc.cell, pc.h, pc.k, pc.l);
  const Diffraction_Result r = excited_points(g, pc.order, 1.5, pc.deviation_fraction);
  EXPECT_TRUE(test::symmetric_through_origin(r.indices_all, r.diff_spot_all, pc.order));
}

TEST_P(Pattern_Invariants, WeightsLieStrictlyBetweenZeroAndTwo) {
  const Pattern_Case& pc = GetParam();
  const Cell_Geometry g = test::geometry_with(pc.cell, pc.h, pc.k, pc.l);
  const Diffraction_Result r = excited_points(g, pc.order, 1.5, pc.deviation_fraction);
  for (const Spot& s : r.diff_spot_all) {
    // Points with |z| at or beyond the threshold are dropped, so neither 0 nor 2 can occur in the
    // list.
    EXPECT_GT(s.weight, 0);
    EXPECT_LT(s.weight, 2);
    if (pc.deviation_fraction == 0) {
      EXPECT_EQ(s.weight, 1.0);
    }
  }
}

// The grid loop shares partial sums between points; point by point the formulas must give
// the very same bits.
TEST_P(Pattern_Invariants, GridMatchesPointByPointEvaluation) {
  const Pattern_Case& pc = GetParam();
  const Cell_Geometry g = test::geometry_with(pc.cell, pc.h, pc.k, pc.l);
  const double camera = 1.5;
  const Diffraction_Result r = excited_points(g, pc.order, camera, pc.deviation_fraction);
  std::vector<Grid_Position> positions;
  std::vector<Spot> spots;
  const int n = static_cast<int>(pc.order);
  // The nesting i, j, m must match the order of the rows in excited_points, because the vectors
  // are compared element by element.
  for (int i = 0; i <= 2 * n; ++i) {
    for (int j = 0; j <= 2 * n; ++j) {
      for (int m = 0; m <= 2 * n; ++m) {
        const Turned_Point p = turned_reciprocal_point(g, i - n, j - n, m - n);
        const double weight = spot_weight(p.z, g.rec_const_ave, pc.deviation_fraction);
        // A weight of exactly 0 is the mark of a point that is not excited.
        if (weight != 0) {
          positions.push_back({i, j, m});
          // Turned points carry the factor lambda; times the camera constant in m and 1000 they
          // are in mm. Keep the order of the factors: grouping them otherwise may change the last
          // bit and break the equality below.
          spots.push_back({p.x * camera * 1000, p.y * camera * 1000, weight});
        }
      }
    }
  }
  EXPECT_EQ(r.indices_all, positions);
  EXPECT_EQ(r.diff_spot_all, spots);
}

INSTANTIATE_TEST_SUITE_P(Cells, Pattern_Invariants, ::testing::ValuesIn(pattern_cases),
                         test::Row_Name());

// The beam [0 0 -1] tilts by 180 degrees about y: x and z change sign, y stays.
TEST(Excited_Points, BeamAgainstCMirrorsTheZeroLayerInX) {
  const test::Cell cell{0.4, 0.5, 0.6, 90, 90, 90};
  const Cell_Geometry up = test::geometry_with(cell, 0, 0, 1);
  const Cell_Geometry down = test::geometry_with(cell, 0, 0, -1);
  for (int h = -2; h <= 2; ++h) {
    for (int k = -2; k <= 2; ++k) {
      for (int l = -2; l <= 2; ++l) {
        const Turned_Point p = turned_reciprocal_point(up, h, k, l);
        const Turned_Point q = turned_reciprocal_point(down, h, k, l);
        EXPECT_EQ(q.x, -p.x);
        EXPECT_EQ(q.y, p.y);
        EXPECT_EQ(q.z, -p.z);
      }
    }
  }
  // With fraction 0 just the plane z = 0 remains, and turning z into -z leaves it in place, so
  // both beams excite the same 121 positions.
  const Diffraction_Result r_up = excited_points(up, 5, 1, 0);
  const Diffraction_Result r_down = excited_points(down, 5, 1, 0);
  ASSERT_EQ(r_up.indices_all, r_down.indices_all);
  ASSERT_EQ(r_up.indices_all.size(), 121u);
  for (std::size_t row = 0; row < r_up.diff_spot_all.size(); ++row) {
    EXPECT_EQ(r_down.diff_spot_all[row].x, -r_up.diff_spot_all[row].x);
    EXPECT_EQ(r_down.diff_spot_all[row].y, r_up.diff_spot_all[row].y);
  }
}

// The camera constant scales the screen alone; which points are excited and in what order must not
// depend on it.
TEST(Excited_Points, ScreenPositionScalesWithCameraConstant) {
  const Cell_Geometry g = test::geometry_with(test::cubic(0.5), 0, 0, 1, 200);
  const Diffraction_Result one = excited_points(g, 2, 1, 0.1);
  const Diffraction_Result two = excited_points(g, 2, 2, 0.1);
  ASSERT_EQ(one.indices_all, two.indices_all);
  for (std::size_t row = 0; row < one.diff_spot_all.size(); ++row) {
    EXPECT_TRUE(near(two.diff_spot_all[row].x, 2 * one.diff_spot_all[row].x, 1e-15));
    EXPECT_TRUE(near(two.diff_spot_all[row].y, 2 * one.diff_spot_all[row].y, 1e-15));
  }
}

// On the screen of lambda L = 1 nm mm a position in mm is the reciprocal position in nm^-1.
TEST(Excited_Points, InReciprocalUnitsAreTheScreenOverTheCameraConstant) {
  const Cell_Geometry g = test::geometry_with(test::cubic(0.5), 1, 1, 2, 200);
  const double camera_m = 0.8;
  const Diffraction_Result screen = excited_points(g, 4, camera_m, 0.1);
  const Diffraction_Result reciprocal = excited_points_nm_inv(g, 4, 0.1);
  ASSERT_EQ(screen.indices_all, reciprocal.indices_all);
  // At 200 kV lambda is about 0.002508 nm, so lambda L = 0.002508 * 0.8 * 1000 = 2.006 nm mm, and
  // the spot (1 -1 0) at 2.828 nm^-1 falls 5.675 mm from the centre.
  const double lambda_l_nm_mm = g.wavelength * camera_m * 1000;
  for (std::size_t row = 0; row < screen.diff_spot_all.size(); ++row) {
    const Spot& mm = screen.diff_spot_all[row];
    const Spot& nm_inv = reciprocal.diff_spot_all[row];
    EXPECT_TRUE(near(nm_inv.x, mm.x / lambda_l_nm_mm, 1e-12, 1e-12));
    EXPECT_TRUE(near(nm_inv.y, mm.y / lambda_l_nm_mm, 1e-12, 1e-12));
    EXPECT_EQ(nm_inv.weight, mm.weight);
  }
}

TEST(Excited_Points, OrderOutsideOneToTenGivesNoPoints) {
  const Cell_Geometry g = test::first_pass_geometry();
  // The largest order would mean 2000001 points along each axis, so it has to be refused before
  // the grid is walked.
  for (const Whole order : {0, -1, 11, 1000000}) {
    const Diffraction_Result r = excited_points(g, order, 1, 0.1);
    EXPECT_TRUE(r.indices_all.empty()) << order;
    EXPECT_TRUE(r.diff_spot_all.empty()) << order;
  }
}

TEST(Excited_Points, NegativeDeviationExcitesNothing) {
  const Cell_Geometry g = test::first_pass_geometry();
  // Even the origin is missing, although its z is 0: no distance lies inside a negative threshold.
  EXPECT_TRUE(excited_points(g, 5, 1, -0.005).indices_all.empty());
}

}  // namespace
}  // namespace orlenta
