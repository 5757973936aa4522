#include "figure/recorded_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "approx.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double scale = 0.02;  // nm^-1 per pixel
constexpr double angle_tol_deg = 1e-9;
constexpr double length_tol_nm_inv = 1e-12;

double direction_deg(const Reciprocal_Point& g) {
  return std::atan2(g.y_nm_inv, g.x_nm_inv) * 180.0 / std::numbers::pi;
}

double length(const Reciprocal_Point& g) {
  return std::hypot(g.x_nm_inv, g.y_nm_inv);
}

// The difference of two directions folded into -180..180 degrees.
double turn_between(double a_deg, double b_deg) {
  return std::remainder(a_deg - b_deg, 360.0);
}

TEST(Centred_At, MovesOnlyTheCentre) {
  const Detector_Calibration before{100, 120, 33, scale, true};
  const Detector_Calibration after = centred_at(before, 250.5, 240.25);
  EXPECT_EQ(after.centre_x_px, 250.5);
  EXPECT_EQ(after.centre_y_px, 240.25);
  EXPECT_EQ(after.rotation_deg, before.rotation_deg);
  EXPECT_EQ(after.scale_nm_inv_per_px, before.scale_nm_inv_per_px);
  EXPECT_EQ(after.flip, before.flip);
  // The image point clicked is now the direct beam.
  const Reciprocal_Point beam = to_reciprocal(after, {250.5, 240.25});
  EXPECT_EQ(beam.x_nm_inv, 0.0);
  EXPECT_EQ(beam.y_nm_inv, 0.0);
}

// Worked by hand from the calibration's definition: the feature straight above the beam on the
// image, the spot on the simulation's x. Unmirrored the simulation's x runs along the image's,
// and a quarter turn counterclockwise, +90 degrees, carries it up; mirrored it runs to the
// image's left, and the quarter turn is clockwise, -90. (The drawn image turns the other way:
// the calibration turns the simulation onto the image.)
struct Hand_Case {
  const char* name;
  bool flip;
  double expected_deg;
};

class Turned_To_By_Hand : public ::testing::TestWithParam<Hand_Case> {};

TEST_P(Turned_To_By_Hand, QuarterTurn) {
  const Hand_Case& c = GetParam();
  const Detector_Calibration before{50, 50, 0, scale, c.flip};
  const Reciprocal_Point release = to_reciprocal(before, {50, 40});
  const Detector_Calibration after = turned_to(before, {0.2, 0}, release);
  EXPECT_TRUE(test::near(after.rotation_deg, c.expected_deg, 0, angle_tol_deg));
}

INSTANTIATE_TEST_SUITE_P(Cases, Turned_To_By_Hand,
                         ::testing::Values(Hand_Case{"Plain", false, 90},
                                           Hand_Case{"Mirrored", true, -90}),
                         test::Row_Name());

struct Drag_Case {
  const char* name;
  double rotation_deg;
  bool flip;
  Reciprocal_Point spot;     // nm^-1
  Reciprocal_Point release;  // nm^-1
  Elliptical_Distortion distortion{};
};

class Turned_To : public ::testing::TestWithParam<Drag_Case> {};

// After the turn the feature that lay under the release point reads back in the spot's
// direction, as far from the beam as before (the scale is kept), and nothing else moved.
TEST_P(Turned_To, BringsTheReleasedFeatureUnderTheSpot) {
  const Drag_Case& c = GetParam();
  const Detector_Calibration before{256.5, 240.0, c.rotation_deg, scale, c.flip, c.distortion};
  const Pixel_Point feature = to_pixels(before, c.release);
  const Detector_Calibration after = turned_to(before, c.spot, c.release);
  const Reciprocal_Point drawn = to_reciprocal(after, feature);
  EXPECT_TRUE(
      test::near(turn_between(direction_deg(drawn), direction_deg(c.spot)), 0, 0, angle_tol_deg));
  EXPECT_TRUE(test::near(length(drawn), length(c.release), 0, length_tol_nm_inv));
  EXPECT_LE(std::fabs(after.rotation_deg), 180.0);
  EXPECT_EQ(after.centre_x_px, before.centre_x_px);
  EXPECT_EQ(after.centre_y_px, before.centre_y_px);
  EXPECT_EQ(after.scale_nm_inv_per_px, before.scale_nm_inv_per_px);
  EXPECT_EQ(after.flip, before.flip);
  EXPECT_EQ(after.distortion, before.distortion);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Turned_To,
    ::testing::Values(
        Drag_Case{"Unturned", 0, false, {1.0, 0.5}, {0.3, 1.1}},
        Drag_Case{"Turned", 37, false, {-0.8, 0.2}, {0.5, -0.9}},
        Drag_Case{"Mirrored", 0, true, {1.0, 0.5}, {0.3, 1.1}},
        Drag_Case{"Turned_And_Mirrored", -120, true, {-0.8, 0.2}, {0.5, -0.9}},
        Drag_Case{"Across_The_Half_Turn", 170, false, {0.0, -1.0}, {-1.0, 0.1}},
        Drag_Case{"Release_On_The_Spot", 25, true, {0.4, 0.4}, {0.4, 0.4}},
        Drag_Case{"Through_Elliptic_Lenses", 37, true, {-0.8, 0.2}, {0.5, -0.9}, {0.03, 60}}),
    test::Row_Name());

TEST(Turned_To, APointAtTheDirectBeamLeavesTheCalibration) {
  const Detector_Calibration before{100, 100, 12, scale, false};
  EXPECT_EQ(turned_to(before, {0, 0}, {0.5, 0}).rotation_deg, 12);
  EXPECT_EQ(turned_to(before, {0.5, 0}, {0, 0}).rotation_deg, 12);
}

}  // namespace
}  // namespace orlenta
