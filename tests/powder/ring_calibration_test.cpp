/*
 * Draws synthetic powder patterns of gold with a known centre, ellipse and scale, runs
 * calibrate_rings on them and compares the result with the values that were drawn. gold_phase
 * supplies the reference rings for both parameterized suites. The gold suite also checks four
 * fitted peak radii against independent_ring_radius, which measures the same image by another
 * route. The refusal suite draws patterns that are not gold and takes either an error or a
 * doubtful match as right. The last test works out a camera length from the electron wavelength.
 */
#include "powder/ring_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "approx.h"
#include "gold_cif.h"
#include "structure/read_cif.h"
#include "synthetic_rings.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::near;

std::vector<Ring_Phase> gold_phase() {
  const Crystal_Structure gold = read_cif_text(test::gold_cif).value();
  return {{gold.name, powder_rings(structure_ring_crystal(gold), 40.0).value()}};
}

// The ring through the true ellipses, located here without the code under test: the image
// binned by true radius in quarter pixels (each pixel in its nearest bin), a straight floor
// through the window's edges taken away, and the centroid of what stands above it.
double independent_ring_radius(const Pattern_Image& image, const test::Ring_Scene& scene,
                               double near_px) {
  constexpr double bin = 0.25;
  constexpr double half_window = 8.0;
  // The window of 16 px in steps of 0.25 px gives 64 bins.
  const auto bins = static_cast<std::size_t>(2 * half_window / bin);
  std::vector<double> sum(bins, 0.0);
  std::vector<double> count(bins, 0.0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double t = (test::scene_radius(scene, x, y) - (near_px - half_window)) / bin;
      // With near_px = 100, a radius of 92 gives t = 0 and one of 107.9 gives t = 63.6, so
      // truncation picks the bin. The range is tested before the cast because converting a
      // negative double to an unsigned type is undefined. Pixels at 65535 are left out, the same
      // value the fit is given as its saturation.
      if (t >= 0 && t < static_cast<double>(bins) && image.at(x, y) < 65535) {
        sum[static_cast<std::size_t>(t)] += image.at(x, y);
        count[static_cast<std::size_t>(t)] += 1;
      }
    }
  }
  // Both edge bins must hold pixels: 0 / 0 here would turn the floor, every net value and the
  // result into NaN.
  const double left = sum[0] / count[0];
  const double right = sum[bins - 1] / count[bins - 1];
  double weight = 0.0;
  double moment = 0.0;
  // The floor equals left at bin 0 and right at bin 63. An inner bin without pixels yields NaN,
  // which fails the test for net > 0 and drops out of the centroid, as do bins below the floor.
  // The half bin puts the radius at the bin's middle: for near_px = 100, bin 32 stands for 100.125
  // px.
  for (std::size_t b = 0; b < bins; ++b) {
    const double at = static_cast<double>(b) / static_cast<double>(bins - 1);
    const double net = sum[b] / count[b] - (left + (right - left) * at);
    const double radius = near_px - half_window + (static_cast<double>(b) + 0.5) * bin;
    if (net > 0) {
      weight += net;
      moment += net * radius;
    }
  }
  return moment / weight;
}

struct Gold_Row {
  const char* name;
  double scale;  // nm^-1 per px
  double centre_x, centre_y;
  double ellipticity;
  double major_axis_deg;
  double ring_counts;
  double halo_counts;
  // Left empty, the match gets no starting scale; the one row that sets it hands over 0.0195 *
  // 1.04 = 0.02028.
  std::optional<double> scale_start;
  double stop_radius_px = 0.0;  // a beam stop a few pixels off the centre, its arm to the right
  double texture = 0.0;
  double ring_sigma_px = 1.6;
};

class Gold_Calibration : public ::testing::TestWithParam<Gold_Row> {};

TEST_P(Gold_Calibration, MeetsTheTargets) {
  const Gold_Row& row = GetParam();
  test::Ring_Scene scene;
  scene.centre_x_px = row.centre_x;
  scene.centre_y_px = row.centre_y;
  scene.ellipticity = row.ellipticity;
  scene.major_axis_deg = row.major_axis_deg;
  scene.halo_counts = row.halo_counts;
  scene.stop_radius_px = row.stop_radius_px;
  scene.texture = row.texture;
  scene.ring_sigma_px = row.ring_sigma_px;
  // The stop sits 5 px from the ring centre (4 across, 3 along y), so the two centres do not
  // coincide. A radius of 40 gives an arm 24 px wide; rows without a stop get 0 for both.
  scene.stop_x_px = row.centre_x + 4.0;
  scene.stop_y_px = row.centre_y - 3.0;
  scene.stop_arm_width_px = 0.6 * row.stop_radius_px;
  // Derived from the row so that a rerun draws with the same seed: 511.5 * 7 + 3000 = 6580.5
  // becomes 6580.
  scene.seed = static_cast<std::uint32_t>(row.centre_x * 7 + row.ring_counts);
  scene.rings = test::gold_rings(row.scale, 560, row.ring_counts);
  const Pattern_Image image = test::draw_ring_scene(scene);

  Ring_Calibration_Options options;
  options.match.scale_start = row.scale_start;
  options.fit.profile.saturation = 65535;
  const std::vector<Ring_Phase> phases = gold_phase();
  const Result<Ring_Calibration> calibration = calibrate_rings(image, phases, options);
  ASSERT_TRUE(calibration.ok()) << calibration.error();
  const Ring_Match& match = calibration->match;
  EXPECT_TRUE(match.confident) << match.doubt;
  EXPECT_TRUE(near(match.scale_nm_inv_per_px, row.scale, 0.003));
  const Ring_Ellipse& ellipse = calibration->fit.ellipse;
  EXPECT_TRUE(near(ellipse.centre_x_px, row.centre_x, 0.0, 0.5));
  EXPECT_TRUE(near(ellipse.centre_y_px, row.centre_y, 0.0, 0.5));
  EXPECT_TRUE(near(ellipse.ellipticity(), row.ellipticity, 0.0, 0.002));
  // A nearly round ellipse has no meaningful major axis, so its direction is compared from one
  // percent upwards. An axis repeats after 180 degrees: 179 against 1 leaves a remainder of -2,
  // not 178.
  if (row.ellipticity >= 0.01) {
    const double turn = std::remainder(ellipse.major_axis_degrees() - row.major_axis_deg, 180.0);
    EXPECT_LT(std::abs(turn), 3.0);
  }
  for (const Miller_Index& hkl : {Miller_Index{1, 1, 1}, Miller_Index{2, 0, 0},
                                  Miller_Index{2, 2, 0}, Miller_Index{3, 1, 1}}) {
    // A matched ring may have no reference ring, so r.ring is tested before its indices are read.
    const auto indexed = std::find_if(match.rings.begin(), match.rings.end(),
                                      [&](const auto& r) { return r.ring && r.ring->hkl == hkl; });
    ASSERT_NE(indexed, match.rings.end()) << hkl.h << hkl.k << hkl.l;
    // Where the rings lie agrees with an integration along the true ellipses.
    const double truth =
        std::sqrt(static_cast<double>(hkl.h * hkl.h + hkl.k * hkl.k + hkl.l * hkl.l)) /
        test::gold_a_nm / row.scale;
    // The truth follows from 1/d = sqrt(h² + k² + l²) / a, turned into pixels by the scale. It
    // only places the measuring window; the fitted peak is compared with the centroid found there.
    EXPECT_TRUE(
        near(indexed->peak.radius_px, independent_ring_radius(image, scene, truth), 0.0, 0.3));
  }
}

// Trailing fields fall back to their defaults, so a row that sets a late field must also fill
// those before it: BroadRings writes 0.0 for the stop and the texture to reach its ring width of
// 3.5 px.
const Gold_Row gold_rows[] = {
    {"RoundAndCentred", 0.0205, 511.5, 511.5, 0.0, 0.0, 3000, 900, std::nullopt},
    {"OffCentreThreePercent", 0.0182, 480.3, 541.8, 0.03, 30.0, 3000, 900, std::nullopt},
    {"OnePercentSteep", 0.0231, 530.7, 497.2, 0.01, 125.0, 2000, 900, std::nullopt},
    {"FaintRingsOnStrongHalo", 0.0205, 505.1, 520.6, 0.02, 75.0, 400, 4000, std::nullopt},
    {"ScaleStartFourPercentOff", 0.0195, 515.0, 508.0, 0.025, 160.0, 3000, 900, 0.0195 * 1.04},
    {"BeamStopWithArm", 0.0190, 498.6, 516.9, 0.015, 100.0, 3000, 900, std::nullopt, 40.0},
    {"TexturedRings", 0.0210, 509.2, 514.4, 0.03, 10.0, 3000, 900, std::nullopt, 0.0, 0.8},
    {"BroadRings", 0.0170, 514.8, 506.3, 0.02, 145.0, 3000, 900, std::nullopt, 0.0, 0.0, 3.5},
};
INSTANTIATE_TEST_SUITE_P(Rings, Gold_Calibration, ::testing::ValuesIn(gold_rows), test::Row_Name{});

// What is no gold pattern gets no calibration: an error, or a match that says it is not sure.
struct Refusal_Row {
  const char* name;
  std::vector<double> radii_px;  // rings drawn, none for a pattern without rings
};

class Ring_Refusal : public ::testing::TestWithParam<Refusal_Row> {};

TEST_P(Ring_Refusal, GivesNoConfidentCalibration) {
  const Refusal_Row& row = GetParam();
  test::Ring_Scene scene;
  for (double radius : row.radii_px) {
    scene.rings.push_back({radius, 2500});
  }
  Ring_Calibration_Options options;
  options.fit.profile.saturation = 65535;
  const std::vector<Ring_Phase> phases = gold_phase();
  const Result<Ring_Calibration> calibration =
      calibrate_rings(test::draw_ring_scene(scene), phases, options);
  // An error passes at once. A returned calibration must admit its doubt, give a reason for it and
  // carry no camera length.
  if (calibration.ok()) {
    EXPECT_FALSE(calibration->match.confident) << calibration->match.scale_nm_inv_per_px;
    EXPECT_FALSE(calibration->match.doubt.empty());
    EXPECT_FALSE(calibration->camera_length_m.has_value());
  }
}

// Tungsten, body centred: its rings go as sqrt(2, 4, 6, 8, 10, 12, 14).
std::vector<double> tungsten_radii() {
  // Body centring allows only even sums h² + k² + l². With a = 0.3165 nm and 0.025 nm^-1 per px
  // the first ring lies at sqrt(2) / 0.3165 / 0.025 = 178.7 px and the last at about 472.9 px.
  std::vector<double> radii;
  for (int n = 2; n <= 14; n += 2) {
    radii.push_back(std::sqrt(static_cast<double>(n)) / 0.3165 / 0.025);
  }
  return radii;
}

const Refusal_Row refusal_rows[] = {
    {"NoRings", {}},
    {"Tungsten", tungsten_radii()},
    {"UnrelatedRadii", {133.0, 171.0, 229.0, 262.0, 347.0, 401.0}},
};
INSTANTIATE_TEST_SUITE_P(Rings, Ring_Refusal, ::testing::ValuesIn(refusal_rows), test::Row_Name{});

// L = pixel size / (lambda x scale), lambda from h / sqrt(2 m e V (1 + e V / 2 m c^2)).
TEST(Ring_Camera_Length, FollowsFromTheScale) {
  constexpr double h = 6.62607015e-34;
  constexpr double m = 9.1093837015e-31;
  constexpr double e = 1.602176634e-19;
  constexpr double c = 299792458.0;
  const double volts = 200e3;
  const double lambda_nm =
      h / std::sqrt(2 * m * e * volts * (1 + e * volts / (2 * m * c * c))) * 1e9;
  const double scale = 0.0123;
  const double pixel_mm = 0.015;
  // The function takes kilovolts and millimetres and returns metres, hence the division by 1000.
  // Here lambda is about 0.002508 nm, which gives roughly 0.486 m.
  EXPECT_TRUE(near(camera_length_m(scale, pixel_mm, 200.0).value(),
                   pixel_mm / (lambda_nm * scale) / 1000.0, 2e-5));
  // A scale of zero or a negative pixel size yields no length instead of an infinite or negative
  // one.
  EXPECT_FALSE(camera_length_m(0.0, pixel_mm, 200.0).has_value());
  EXPECT_FALSE(camera_length_m(scale, -1.0, 200.0).has_value());
}

}  // namespace
}  // namespace orlenta
