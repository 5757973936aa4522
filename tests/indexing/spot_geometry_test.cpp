/*
 * Checks the spacing, radius, angle and zone read out for reflections of a known cell and camera.
 * The first two tests compare with values worked out by hand for a cubic cell. Readout_Of_Pass
 * compares with compute_pattern instead, so the readout and the drawn pattern must agree on where
 * a spot lies.
 */
#include "indexing/spot_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "approx.h"
#include "crystal/crystal_catalogue.h"
#include "physics/compute_pattern.h"
#include "request_builder.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// Electron wavelength at 200 kV, nm, to the digits tables give.
constexpr double wavelength_200kv = 0.0025079;

// For a cubic cell d = a / sqrt(h^2 + k^2 + l^2), here 0.4 / 2 = 0.2 nm, and its reciprocal is 5
// nm^-1. The radius comes to about 12.54 mm.
TEST(Spot_Readout, CubicReflection) {
  const Reciprocal_Metric metric = reciprocal_metric({0.4, 0.4, 0.4, 90, 90, 90}).value();
  const Camera_Setting camera = camera_setting(200, 1);
  const Spot_Readout spot = read_spot(metric, camera, {2, 0, 0});
  EXPECT_TRUE(test::near(spot.spacing, 0.2, 1e-13));
  EXPECT_TRUE(test::near(spot.reciprocal_length, 5, 1e-13));
  // R = wavelength L |g| = 0.0025079 nm x 1000 mm x 5 nm^-1.
  EXPECT_TRUE(test::near(spot.radius, wavelength_200kv * 1000 * 5, 5e-5));
  // Goes back from the radius to the reciprocal length, so the two conversions must be inverses.
  EXPECT_TRUE(test::near(reciprocal_length_at(camera, spot.radius), 5, 1e-13));
}

TEST(Spot_Pair_Readout, CubicPairAndCollinearPair) {
  const Reciprocal_Metric metric = reciprocal_metric({0.4, 0.4, 0.4, 90, 90, 90}).value();
  const Camera_Setting camera = camera_setting(200, 1);
  const Spot_Pair_Readout pair = read_spot_pair(metric, camera, {2, 0, 0}, {1, 1, 1});
  // The cosine is 2 / (2 sqrt 3), an angle of about 54.74 degrees.
  EXPECT_TRUE(
      test::near(pair.angle, std::acos(1 / std::sqrt(3.0)) * 180 / std::numbers::pi, 1e-13));
  // The ratio is the second radius over the first.
  EXPECT_TRUE(test::near(pair.radius_ratio, std::sqrt(3.0) / 2, 1e-13));
  ASSERT_TRUE(pair.zone.has_value());
  // The cross product of (2 0 0) and (1 1 1) is (0, -2, 2), reduced to lowest terms with its signs
  // kept.
  EXPECT_EQ(*pair.zone, (Zone_Axis{0, -1, 1}));

  // Parallel reflections have a zero cross product and so no zone, but the angle and the ratio
  // remain defined.
  const Spot_Pair_Readout collinear = read_spot_pair(metric, camera, {1, 1, 0}, {-2, -2, 0});
  EXPECT_FALSE(collinear.zone.has_value());
  EXPECT_TRUE(test::near(collinear.angle, 180, 1e-13));
  EXPECT_TRUE(test::near(collinear.radius_ratio, 2, 1e-13));
}

struct Pass_Row {
  std::string name;
  Pattern_Request request;
};

// The voltage and camera length must match the camera_setting in the test below, or the radii
// would differ by a constant factor.
Pattern_Request pass_request(Whole system, Whole bravais, const Unit_Cell& cell, Whole u, Whole v,
                             Whole w) {
  return test::request()
      .cell(cell)
      .system(system, bravais)
      .zone(u, v, w)
      .voltage(200)
      .camera(0.8)
      .deviation(0.05)
      .order(4);
}

class Readout_Of_Pass : public ::testing::TestWithParam<Pass_Row> {};

// On the zero layer the readout's R is the drawn spot's distance from the centre.
TEST_P(Readout_Of_Pass, RadiusIsTheDrawnDistanceOnTheZeroLayer) {
  const Pattern_Request& request = GetParam().request;
  const Pattern_Computation pass = compute_pattern(request);
  ASSERT_TRUE(pass.result.failure.empty());
  const Reciprocal_Metric metric = reciprocal_metric(request.cell).value();
  const std::vector<Spot_Readout> readouts =
      read_spots(metric, camera_setting(200, 0.8), pass.result.indices, pass.result.hkl_order);
  // Readouts and drawn spots are paired by position in the loop, so the lists must have equal
  // length.
  ASSERT_EQ(readouts.size(), pass.result.diff_spot.size());
  int zero_layer = 0;
  for (std::size_t i = 0; i < readouts.size(); ++i) {
    const Spot& spot = pass.result.diff_spot[i];
    const Miller_Index g = readouts[i].hkl;
    // A reflection is on the zero layer when hu + kv + lw = 0. For zone [0 1 1], (2 0 0) gives 0
    // and is compared, while (1 1 1) gives 2 and is skipped. The origin also meets the rule but
    // has no radius to test.
    if (g.h * request.zone.h + g.k * request.zone.k + g.l * request.zone.l != 0 ||
        g == Miller_Index{}) {
      continue;
    }
    ++zero_layer;
    EXPECT_TRUE(test::near(readouts[i].radius, std::hypot(spot.x, spot.y), 1e-9))
        << g.h << g.k << g.l;
  }
  // Makes sure the filter left enough spots for the comparison to mean something.
  EXPECT_GT(zero_layer, 4);
}

// The cells have right, oblique and 120 degree angles, so a readout that assumed perpendicular
// axes would fail.
INSTANTIATE_TEST_SUITE_P(
    Passes, Readout_Of_Pass,
    ::testing::Values(
        Pass_Row{"CubicF011", pass_request(system_code::cubic, lattice_code::face_centred,
                                           {0.4, 0.4, 0.4, 90, 90, 90}, 0, 1, 1)},
        Pass_Row{"Triclinic111", pass_request(system_code::triclinic, lattice_code::primitive,
                                              {0.5, 0.6, 0.7, 70, 80, 100}, 1, 1, 1)},
        Pass_Row{"Hexagonal210", pass_request(system_code::hexagonal, lattice_code::primitive,
                                              {0.3, 0.3, 0.5, 90, 90, 120}, 2, 1, 0)}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
