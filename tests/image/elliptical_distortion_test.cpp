#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "approx.h"
#include "image/calibration_fit.h"
#include "image/detector_calibration.h"
#include "image/elliptical_distortion.h"
#include "image/ring_ellipse.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::near;

constexpr double e = 0.025;
constexpr double axis_deg = 30.0;
const double axis = axis_deg * std::numbers::pi / 180;

// An undistorted offset of length r (px) along a direction `phi` (rad) from +x toward +y, as
// the reciprocal point of a calibration without rotation or flip at `scale`.
Reciprocal_Point along(double r, double phi, double scale) {
  return {r * std::cos(phi) * scale, -r * std::sin(phi) * scale};
}

// A point on the major axis moves out by sqrt(1 + e), one across it in by as much.
TEST(Elliptical_Distortion, StretchesAlongTheMajorAxisAndKeepsAreas) {
  Detector_Calibration c{100, 200, 0, 0.01, false, {e, axis_deg}};
  const double r = 80;
  const Pixel_Point major = to_pixels(c, along(r, axis, c.scale_nm_inv_per_px));
  EXPECT_TRUE(near(major.x_px, 100 + r * std::sqrt(1 + e) * std::cos(axis), 0, 1e-9));
  EXPECT_TRUE(near(major.y_px, 200 + r * std::sqrt(1 + e) * std::sin(axis), 0, 1e-9));
  const double minor_phi = axis + std::numbers::pi / 2;
  const Pixel_Point minor = to_pixels(c, along(r, minor_phi, c.scale_nm_inv_per_px));
  EXPECT_TRUE(near(minor.x_px, 100 + r / std::sqrt(1 + e) * std::cos(minor_phi), 0, 1e-9));
  EXPECT_TRUE(near(minor.y_px, 200 + r / std::sqrt(1 + e) * std::sin(minor_phi), 0, 1e-9));
  // The triangle of the centre and those two points keeps its area: r^2 / 2.
  const double area = 0.5 * std::fabs((major.x_px - 100) * (minor.y_px - 200) -
                                      (major.y_px - 200) * (minor.x_px - 100));
  EXPECT_TRUE(near(area, r * r / 2, 1e-12));
}

// A ring of true radius rho drawn through the distortion lies on the ellipse d^T M d = rho^2
// whose M (det 1) has 1 / (1 + e) along the major axis and 1 + e across it; the distortion read
// from that ellipse is the one it was drawn with.
TEST(Elliptical_Distortion, AgreesWithTheRingEllipse) {
  const double c = std::cos(axis);
  const double s = std::sin(axis);
  const Ring_Ellipse ellipse{300, 260, c * c / (1 + e) + s * s * (1 + e),
                             c * s * (1 / (1 + e) - (1 + e)), s * s / (1 + e) + c * c * (1 + e)};
  const Elliptical_Distortion read = distortion_of(ellipse);
  EXPECT_TRUE(near(read.ellipticity, e, 1e-9));
  EXPECT_TRUE(near(read.major_axis_deg, axis_deg, 0, 1e-9));
  const Detector_Calibration calibration{300, 260, 47, 0.02, true, read};
  const double rho = 120;
  for (double phi = 0; phi < 6.28; phi += 0.7) {
    const Reciprocal_Point g{rho * 0.02 * std::cos(phi), rho * 0.02 * std::sin(phi)};
    const Pixel_Point p = to_pixels(calibration, g);
    EXPECT_TRUE(near(ellipse.radius_px(p.x_px, p.y_px), rho, 1e-9)) << phi;
  }
}

TEST(Elliptical_Distortion, ToReciprocalUndoesToPixels) {
  for (const Detector_Calibration& c :
       {Detector_Calibration{100, 200, 90, 0.01, false, {0.03, 125}},
        Detector_Calibration{10, 20, -33, 0.02, true, {0.015, 10}},
        Detector_Calibration{256, 250, 12, 0.05, false, {0.0, 40}}}) {
    for (const Reciprocal_Point& g :
         {Reciprocal_Point{1.5, -2.5}, Reciprocal_Point{-0.3, 0.7}, Reciprocal_Point{0, 0}}) {
      const Reciprocal_Point back = to_reciprocal(c, to_pixels(c, g));
      EXPECT_TRUE(near(back.x_nm_inv, g.x_nm_inv, 0, 1e-12));
      EXPECT_TRUE(near(back.y_nm_inv, g.y_nm_inv, 0, 1e-12));
    }
  }
}

// None leaves the mapping exactly as it was without a distortion.
TEST(Elliptical_Distortion, NoneChangesNothing) {
  const Detector_Calibration plain{12.5, 30.25, 17, 0.013, true};
  const Detector_Calibration none{12.5, 30.25, 17, 0.013, true, {0.0, 55}};
  const Pixel_Point a = to_pixels(plain, {0.7, -1.1});
  const Pixel_Point b = to_pixels(none, {0.7, -1.1});
  EXPECT_EQ(a.x_px, b.x_px);
  EXPECT_EQ(a.y_px, b.y_px);
  const Reciprocal_Point p = to_reciprocal(plain, {40, 50});
  const Reciprocal_Point q = to_reciprocal(none, {40, 50});
  EXPECT_EQ(p.x_nm_inv, q.x_nm_inv);
  EXPECT_EQ(p.y_nm_inv, q.y_nm_inv);
}

struct Plausible_Row {
  std::string name;
  Elliptical_Distortion distortion;
  bool plausible;
};

class Plausible_Distortion : public testing::TestWithParam<Plausible_Row> {};

TEST_P(Plausible_Distortion, TakesLensDistortionsOnly) {
  EXPECT_EQ(plausible_distortion(GetParam().distortion), GetParam().plausible);
}

INSTANTIATE_TEST_SUITE_P(Table, Plausible_Distortion,
                         testing::Values(Plausible_Row{"none", {}, true},
                                         Plausible_Row{"three_percent", {0.03, 170}, true},
                                         Plausible_Row{"negative", {-0.01, 0}, false},
                                         Plausible_Row{"a_fifth", {0.2, 0}, false},
                                         Plausible_Row{"not_a_number", {std::nan(""), 0}, false},
                                         Plausible_Row{"endless_angle", {0.01, INFINITY}, false}),
                         test::Row_Name{});

// The recorded position of a reciprocal point, computed here: similarity, then the
// distortion's stretch along and across its axis about the centre.
Pixel_Point recorded_at(const Detector_Calibration& c, const Reciprocal_Point& g) {
  const double r = c.rotation_deg * std::numbers::pi / 180;
  const double u = c.flip ? -g.x_nm_inv : g.x_nm_inv;
  const double dx = (std::cos(r) * u - std::sin(r) * g.y_nm_inv) / c.scale_nm_inv_per_px;
  const double dy = -(std::sin(r) * u + std::cos(r) * g.y_nm_inv) / c.scale_nm_inv_per_px;
  const double a = c.distortion.major_axis_deg * std::numbers::pi / 180;
  const double stretch = std::sqrt(1 + c.distortion.ellipticity);
  const double on = (dx * std::cos(a) + dy * std::sin(a)) * stretch;
  const double off = (-dx * std::sin(a) + dy * std::cos(a)) / stretch;
  return {c.centre_x_px + on * std::cos(a) - off * std::sin(a),
          c.centre_y_px + on * std::sin(a) + off * std::cos(a)};
}

struct Distorted_Fit_Row {
  std::string name;
  Detector_Calibration truth;
  Flip_Choice choice;
};

class Distorted_Fit : public testing::TestWithParam<Distorted_Fit_Row> {};

// Exact pairs of a distorted recording: with the distortion given the fit is exact and carries
// it; without, a similarity leaves pixels of misfit.
TEST_P(Distorted_Fit, HoldsAKnownDistortionFixed) {
  const Distorted_Fit_Row& row = GetParam();
  std::vector<Spot_Pair> pairs;
  for (auto [gx, gy] :
       {std::pair{1.0, 0.5}, {-2.0, 1.5}, {0.3, -2.2}, {2.5, 2.5}, {-1.7, -0.4}, {0.0, 2.1}}) {
    pairs.push_back({recorded_at(row.truth, {gx, gy}), {gx, gy}});
  }
  const Result<Calibration_Fit> fit = fit_calibration(pairs, row.choice, row.truth.distortion);
  ASSERT_TRUE(fit.ok()) << fit.error();
  const Detector_Calibration& c = fit->calibration;
  EXPECT_TRUE(near(c.centre_x_px, row.truth.centre_x_px, 0, 1e-9));
  EXPECT_TRUE(near(c.centre_y_px, row.truth.centre_y_px, 0, 1e-9));
  EXPECT_TRUE(near(std::remainder(c.rotation_deg - row.truth.rotation_deg, 360), 0, 0, 1e-9));
  EXPECT_TRUE(near(c.scale_nm_inv_per_px, row.truth.scale_nm_inv_per_px, 1e-12));
  EXPECT_EQ(c.flip, row.truth.flip);
  EXPECT_EQ(c.distortion, row.truth.distortion);
  EXPECT_LT(fit->residual_px, 1e-9);
  const Result<Calibration_Fit> plain = fit_calibration(pairs, row.choice);
  ASSERT_TRUE(plain.ok());
  EXPECT_GT(plain->residual_px, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Distorted_Fit,
    testing::Values(Distorted_Fit_Row{"turned",
                                      {250.5, 240.25, 33, 0.01, false, {0.03, 30}},
                                      Flip_Choice::keep_unflipped},
                    Distorted_Fit_Row{"flipped",
                                      {300, 200, -120, 0.008, true, {0.02, 140}},
                                      Flip_Choice::either}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
