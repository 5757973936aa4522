/*
 * Checks the way from a diffraction image to a detector calibration against truths that are known
 * beforehand. The small tests take one step at a time: the pixel mapping, the fit on exact pairs,
 * the spot search on a 128 px image. Synthetic_Zones then chains the steps, so the spots found in
 * a rendered image give the centre, and both feed the calibration search. Expected positions come
 * from expected_pixels rather than from to_pixels, so an error in the library's mapping cannot
 * cancel itself out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "approx.h"
#include "image/calibration_fit.h"
#include "image/pattern_centre.h"
#include "image/spot_finder.h"
#include "synthetic_fixture.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// Synthetic_Zones renders its images at this size and takes its in-view limits from it, so the two
// change together.
constexpr int test_side_px = 512;

// Pixel position of a point, computed here from the definition: mirror x, turn
// counterclockwise on the screen, divide by the scale, y down.
Pixel_Point expected_pixels(const Detector_Calibration& c, double gx, double gy) {
  // The mirror has to come before the turn. Swapping them would turn a flipped pattern the
  // opposite way.
  const double r = c.rotation_deg * std::numbers::pi / 180;
  const double u = c.flip ? -gx : gx;
  // For centre (100, 200), 90 degrees, scale 0.01 and g = (1, 0), the offset is 1 / 0.01 = 100 px
  // straight up, which gives (100, 100).
  return {c.centre_x_px + (std::cos(r) * u - std::sin(r) * gy) / c.scale_nm_inv_per_px,
          c.centre_y_px - (std::sin(r) * u + std::cos(r) * gy) / c.scale_nm_inv_per_px};
}

// The round trip also runs with a negative angle and a mirror, where the inverse must undo the
// turn first and the mirror last.
TEST(Detector_Calibration, TurnsCounterclockwiseOnTheScreenAndRoundTrips) {
  const Detector_Calibration quarter{100, 200, 90, 0.01, false};
  const Pixel_Point up = to_pixels(quarter, {1.0, 0.0});
  EXPECT_TRUE(test::near(up.x_px, 100, 0, 1e-9));
  EXPECT_TRUE(test::near(up.y_px, 100, 0, 1e-9));  // 100 px above the centre
  for (const Detector_Calibration& c : {quarter, Detector_Calibration{10, 20, -33, 0.02, true}}) {
    const Reciprocal_Point back = to_reciprocal(c, to_pixels(c, {1.5, -2.5}));
    EXPECT_TRUE(test::near(back.x_nm_inv, 1.5, 0, 1e-9));
    EXPECT_TRUE(test::near(back.y_nm_inv, -2.5, 0, 1e-9));
  }
  // 0.015 / 2.5 = 0.006, the second argument over the first.
  EXPECT_TRUE(test::near(scale_from_camera(2.5, 0.015), 0.006));
}

// The choice tells the fit whether the mirror is fixed in advance or has to be found from the
// pairs.
struct Fit_Row {
  std::string name;
  Detector_Calibration truth;
  Flip_Choice choice;
};

class Exact_Fit : public testing::TestWithParam<Fit_Row> {};

TEST_P(Exact_Fit, RecoversTheCalibrationFromExactPairs) {
  const Fit_Row& row = GetParam();
  std::vector<Spot_Pair> pairs;
  // The four points do not lie on one line. Two points would fit a mirrored and an unmirrored
  // pattern equally well, so Flip_Choice::either could not be decided from them. The explicit
  // std::pair on the first entry gives the list its element type.
  for (auto [gx, gy] : {std::pair{1.0, 0.5}, {-2.0, 1.5}, {0.3, -2.2}, {2.5, 2.5}}) {
    pairs.push_back({expected_pixels(row.truth, gx, gy), {gx, gy}});
  }
  const Result<Calibration_Fit> fit = fit_calibration(pairs, row.choice);
  ASSERT_TRUE(fit.ok()) << fit.error();
  EXPECT_TRUE(test::near(fit->calibration.centre_x_px, row.truth.centre_x_px, 0, 1e-9));
  EXPECT_TRUE(test::near(fit->calibration.centre_y_px, row.truth.centre_y_px, 0, 1e-9));
  // The angles are compared without wrapping, so the turned_back row needs -150 and would fail on
  // the equivalent 210.
  EXPECT_TRUE(test::near(fit->calibration.rotation_deg, row.truth.rotation_deg, 0, 1e-9));
  EXPECT_TRUE(
      test::near(fit->calibration.scale_nm_inv_per_px, row.truth.scale_nm_inv_per_px, 1e-12));
  EXPECT_EQ(fit->calibration.flip, row.truth.flip);
  EXPECT_EQ(fit->matched, 4);
  EXPECT_LT(fit->residual_px, 1e-9);
}

// flipped_found leaves the mirror to the fit, while flipped_told sets it, so both ways to a
// mirrored result are covered.
INSTANTIATE_TEST_SUITE_P(
    Table, Exact_Fit,
    testing::Values(Fit_Row{"plain", {256, 256, 0, 0.01, false}, Flip_Choice::keep_unflipped},
                    Fit_Row{"turned", {300.5, 190.25, 37.5, 0.0123, false}, Flip_Choice::either},
                    Fit_Row{"turned_back", {10, 20, -150, 0.5, false}, Flip_Choice::either},
                    Fit_Row{"flipped_found", {200, 210, 12, 0.02, true}, Flip_Choice::either},
                    Fit_Row{"flipped_told", {200, 210, 95, 0.02, true}, Flip_Choice::flipped}),
    test::Row_Name{});

// One pair gives two equations for four unknowns: two centre coordinates, rotation and scale. In
// the second set the pixels differ but both g are equal, so there is no baseline to take an angle
// or a length from.
TEST(Calibration_Fit, RefusesTooFewOrCoincidentPairs) {
  const std::vector<Spot_Pair> one{{{1, 2}, {0.5, 0.5}}};
  EXPECT_FALSE(fit_calibration(one).ok());
  const std::vector<Spot_Pair> same{{{1, 2}, {0.5, 0.5}}, {{3, 4}, {0.5, 0.5}}};
  EXPECT_FALSE(fit_calibration(same).ok());
}

// Noise and diffuse background are switched off so that the summed intensity can be compared with
// a closed formula, not only the position.
TEST(Spot_Finder, CentroidOfACleanSpotIsSubPixel) {
  Synthetic_Setup setup;
  setup.width_px = setup.height_px = 128;
  setup.truth = {40.0, 40.0, 0.0, 0.01, false};
  setup.poisson_noise = false;
  setup.diffuse_counts = 0;
  // One spot at (90.3, 70.7) px: g = ((90.3 - 40) s, -(70.7 - 40) s).
  const std::vector<Simulated_Spot> spot{{{50.3 * 0.01, -30.7 * 0.01}, 1.0}};
  const Spot_Search search = find_spots(render_synthetic_pattern(spot, setup));
  // The direct beam is returned in its own field and is not counted among the spots, so the one
  // simulated spot is the one expected here.
  ASSERT_EQ(search.spots.size(), 1U);
  EXPECT_TRUE(test::near(search.spots[0].x_px, 90.3, 0, 0.05));
  EXPECT_TRUE(test::near(search.spots[0].y_px, 70.7, 0, 0.05));
  // A Gaussian of peak P and width s holds 2 pi s^2 P counts; the 7 x 7 window reaches 3.5 px
  // each way, so it holds the fraction erf(3.5 / (s sqrt 2)) squared of them.
  const double s = setup.spot_sigma_px;
  // A round Gaussian is the product of an x and a y factor, and the window cuts both alike, hence
  // the square.
  const double inside = std::pow(std::erf(3.5 / (s * std::numbers::sqrt2)), 2);
  const double total = 2 * std::numbers::pi * s * s * setup.spot_peak_counts * inside;
  EXPECT_TRUE(test::near(search.spots[0].intensity, total, 0.01));
  ASSERT_TRUE(search.direct_beam.has_value());
  EXPECT_TRUE(test::near(search.direct_beam->x_px, 40.0, 0, 0.05));
  EXPECT_TRUE(test::near(search.direct_beam->y_px, 40.0, 0, 0.05));
}

// At 0.01 per pixel the spots lie 0.3 / 0.01 = 30 px either side of the centre, at (94, 64) and
// (34, 64). The disc covers the first and leaves the second to be found.
TEST(Spot_Finder, AGivenBeamDiscExcludesWhatLiesInIt) {
  Synthetic_Setup setup;
  setup.width_px = setup.height_px = 128;
  setup.truth = {64.0, 64.0, 0.0, 0.01, false};
  setup.seed = 5;
  const std::vector<Simulated_Spot> spots{{{0.3, 0.0}, 1.0}, {{-0.3, 0.0}, 1.0}};
  Spot_Finder_Options options;
  options.direct_beam = Beam_Disc{94.0, 64.0, 5.0};  // over the first spot
  const Spot_Search search = find_spots(render_synthetic_pattern(spots, setup), options);
  // Without this check an empty result would pass the loop below with nothing tested.
  ASSERT_FALSE(search.spots.empty());
  for (const Found_Spot& s : search.spots) {
    EXPECT_GT(std::hypot(s.x_px - 94.0, s.y_px - 64.0), 5.0);
  }
}

// The angles that map the spots in view onto spots in view, under which a rotation cannot be
// told apart from the true one.
bool symmetric_under(const std::vector<Pixel_Point>& in_view, const Pixel_Point& centre,
                     double degrees) {
  // With y pointing down, a positive angle turns clockwise on the screen here, unlike
  // rotation_deg. The answer hardly depends on the sense: if p turns onto q, then q turns back
  // onto p.
  const double r = degrees * std::numbers::pi / 180;
  int kept = 0;
  for (const Pixel_Point& p : in_view) {
    const double dx = p.x_px - centre.x_px;
    const double dy = p.y_px - centre.y_px;
    const Pixel_Point turned{centre.x_px + std::cos(r) * dx - std::sin(r) * dy,
                             centre.y_px + std::sin(r) * dx + std::cos(r) * dy};
    for (const Pixel_Point& q : in_view) {
      if (std::hypot(q.x_px - turned.x_px, q.y_px - turned.y_px) < 1.0) {
        ++kept;
        // Leaving at the first hit counts a spot once at most, even if several lie within 1 px of
        // its turned place.
        break;
      }
    }
  }
  // Not all spots need a partner, because one near an edge can turn to a place outside the frame.
  // The product is taken before the integer division, so 23 spots need 184 / 10 = 18.
  return kept >= static_cast<int>(in_view.size() * 8 / 10);
}

struct Zone_Row {
  std::string name;
  Whole system;
  std::uint32_t seed;
};

// Builds one row per crystal system and seed. A further seed in the inner list adds a row for each
// system.
std::vector<Zone_Row> zone_rows() {
  const std::pair<const char*, Whole> systems[] = {{"triclinic", system_code::triclinic},
                                                   {"monoclinic", system_code::monoclinic},
                                                   {"orthorhombic", system_code::orthorhombic},
                                                   {"tetragonal", system_code::square},
                                                   {"trigonal", system_code::trigonal},
                                                   {"hexagonal", system_code::hexagonal},
                                                   {"cubic", system_code::cubic}};
  std::vector<Zone_Row> rows;
  for (const auto& [name, code] : systems) {
    for (std::uint32_t seed : {11U}) {
      // The name carries the plain seed while the generator gets it shifted by the system code, so
      // a code of 3 would give 3011. Systems with different codes thus do not share a seed.
      rows.push_back({std::string(name) + "_" + std::to_string(seed), code,
                      seed + static_cast<std::uint32_t>(code) * 1000});
    }
  }
  return rows;
}

class Synthetic_Zones : public testing::TestWithParam<Zone_Row> {};

TEST_P(Synthetic_Zones, FindsTheSpotsCentreRotationAndScale) {
  const test::Synthetic_Case c =
      test::synthetic_case(GetParam().system, GetParam().seed, test_side_px);
  // Adds the zone's description to any failure message below, since the row name gives only the
  // system and the seed.
  SCOPED_TRACE(c.zone.description);
  const Detector_Calibration& truth = c.setup.truth;

  const Spot_Search search = find_spots(c.image);
  // Nearly every spot in view away from the beam is found, each within a fraction of a pixel.
  std::vector<Pixel_Point> in_view;
  int found_near = 0;
  for (const Simulated_Spot& s : c.zone.spots) {
    const Pixel_Point p = expected_pixels(truth, s.g.x_nm_inv, s.g.y_nm_inv);
    // Leaves out spots less than 4 px from an edge, so x and y run from 4 to 507 of 0 to 511, and
    // those within 30 px of the beam.
    if (p.x_px < 4 || p.y_px < 4 || p.x_px > test_side_px - 5 || p.y_px > test_side_px - 5 ||
        std::hypot(p.x_px - truth.centre_x_px, p.y_px - truth.centre_y_px) < 30) {
      continue;
    }
    in_view.push_back(p);
    for (const Found_Spot& f : search.spots) {
      if (std::hypot(f.x_px - p.x_px, f.y_px - p.y_px) < 0.5) {
        ++found_near;
        break;
      }
    }
  }
  // Keeps the share below meaningful: with no spots in view, zero found would be enough.
  ASSERT_GE(in_view.size(), 4U);
  // The division rounds down, so 4 spots in view need 3 found and 15 need 13.
  EXPECT_GE(found_near, static_cast<int>(in_view.size() * 9 / 10));

  // Works from the found spots and beam alone. The truth is used only to judge the result.
  const std::optional<Pattern_Centre> centre =
      find_pattern_centre(search.spots, search.direct_beam);
  ASSERT_TRUE(centre.has_value());
  EXPECT_LT(
      std::hypot(centre->centre.x_px - truth.centre_x_px, centre->centre.y_px - truth.centre_y_px),
      1.0);

  // The search starts from what a user would know: the centre just found and the nominal scale.
  // The rotation is left at 0 and has to be found.
  const Detector_Calibration start{centre->centre.x_px, centre->centre.y_px, 0.0, c.nominal_scale,
                                   false};
  // Unlike fit_calibration, this gets two unpaired lists and must work out which found spot
  // belongs to which simulated one.
  const Result<Spot_Match> match = search_calibration(search.spots, c.zone.spots, start);
  ASSERT_TRUE(match.ok()) << match.error();
  const Detector_Calibration& fit = match->fit.calibration;
  EXPECT_LT(std::hypot(fit.centre_x_px - truth.centre_x_px, fit.centre_y_px - truth.centre_y_px),
            1.0);
  EXPECT_TRUE(test::near(fit.scale_nm_inv_per_px, truth.scale_nm_inv_per_px, 0.005));
  EXPECT_LT(match->fit.residual_px, 0.5);
  EXPECT_GE(match->fit.matched, found_near * 9 / 10);

  // The rotation, up to a turn that maps the pattern onto itself.
  const double off = std::remainder(fit.rotation_deg - truth.rotation_deg, 360.0);
  // Starts as the plain difference, wrapped so that 359.8 counts as 0.2. The loop lowers it only
  // for turns the pattern cannot reveal: with a difference of 60.1, a turn of 60 leaves 0.1,
  // accepted if the spots in view map onto themselves under it.
  double error = std::fabs(off);
  for (double turn : {60.0, 90.0, 120.0, 180.0}) {
    for (double sign : {-1.0, 1.0}) {
      const double rest = std::fabs(std::remainder(off - sign * turn, 360.0));
      // The cheap comparison comes first, so the pairwise symmetry check runs only for a turn that
      // would lower the error.
      if (rest < error &&
          symmetric_under(in_view, {truth.centre_x_px, truth.centre_y_px}, sign * turn)) {
        error = rest;
      }
    }
  }
  EXPECT_LT(error, 0.5) << "fitted " << fit.rotation_deg << ", true " << truth.rotation_deg;
}

INSTANTIATE_TEST_SUITE_P(Table, Synthetic_Zones, testing::ValuesIn(zone_rows()), test::Row_Name{});

}  // namespace
}  // namespace orlenta
