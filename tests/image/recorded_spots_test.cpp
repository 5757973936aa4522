#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/pattern_centre.h"
#include "image/spot_finder.h"
#include "recording_simulator.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double required_share = 0.9;
constexpr double centre_limit_px = 1.0;
// A true spot this bright (counts above the background) must be found.
constexpr double strong_spot_counts = 400;

struct Spot_Score {
  int strong = 0;          // strong true spots in view, not under the stop
  int strong_found = 0;    // of them, with a found spot within a spot's width
  int within_half_px = 0;  // of those, the centroid within 0.5 px
  int saturated = 0;
  int saturated_within_half_px = 0;
  int false_spots = 0;  // found spots on no true spot, visible or not
};

// Compares the found spots with the truth: a found spot belongs to the true spot nearest it
// within two spot widths (and at least 2 px); the beam's own core and the image's edge hold
// no spot either way.
Spot_Score score(const test::Sim_Recording& rec, const Spot_Search& search) {
  Spot_Score s;
  const double near_px = std::max(2.0, 2 * rec.spot_sigma_px);
  const double beam_core_px = 6 * 3.0 * rec.image.width() / 1024.0;
  for (const Found_Spot& f : search.spots) {
    // A reflection cut by the image's edge leaves its centroid on the edge.
    const double margin = near_px;
    const bool on_edge = f.x_px < margin || f.y_px < margin ||
                         f.x_px > rec.image.width() - 1 - margin ||
                         f.y_px > rec.image.height() - 1 - margin;
    if (on_edge || std::hypot(f.x_px - rec.centre_x_px, f.y_px - rec.centre_y_px) < beam_core_px) {
      continue;
    }
    const bool on_truth = std::any_of(rec.spots.begin(), rec.spots.end(), [&](const auto& t) {
      return std::hypot(f.x_px - t.x_px, f.y_px - t.y_px) < near_px;
    });
    s.false_spots += on_truth ? 0 : 1;
  }
  for (const test::Sim_Spot& t : rec.spots) {
    if (!t.in_view || t.hidden || t.peak < strong_spot_counts) {
      continue;
    }
    ++s.strong;
    double closest = INFINITY;
    for (const Found_Spot& f : search.spots) {
      closest = std::min(closest, std::hypot(f.x_px - t.x_px, f.y_px - t.y_px));
    }
    if (closest < near_px) {
      ++s.strong_found;
      s.within_half_px += closest < 0.5 ? 1 : 0;
    }
    if (t.saturated) {
      ++s.saturated;
      s.saturated_within_half_px += closest < 0.5 ? 1 : 0;
    }
  }
  return s;
}

struct Set_Row {
  std::string name;
  test::Sim_Variant variant;
  int side_px;
  int patterns;
};

class Recorded_Spots : public testing::TestWithParam<Set_Row> {};

// Each set of recordings: nearly every strong spot found and placed within half a pixel,
// saturated ones too, few false spots (none in the halo), and the centre within a pixel in
// nine patterns of ten, also with the beam behind a stop or clipped.
TEST_P(Recorded_Spots, FindsTheSpotsAndTheCentre) {
  const Set_Row& row = GetParam();
  const std::vector<test::Sim_Zone> zones = test::sim_zones();
  Spot_Score total;
  int centred = 0;
  int finder_centred_count = 0;
  int needlessly_unsure = 0;
  int worst_false = 0;
  for (int p = 0; p < row.patterns; ++p) {
    const test::Sim_Zone& zone = zones[static_cast<std::size_t>(p) % zones.size()];
    test::Sim_Setup setup;
    setup.side_px = row.side_px;
    setup.variant = row.variant;
    setup.seed = static_cast<std::uint32_t>(1000 * row.side_px + 37 * p + 5);
    const test::Sim_Recording rec = test::simulate_recording(zone.crystal, zone.uvw, setup);
    const Spot_Search search = find_spots(rec.image);
    const Spot_Score s = score(rec, search);
    // The sizes follow the spots' width.
    EXPECT_NEAR(search.spot_sigma_px, rec.spot_sigma_px, 0.25 * rec.spot_sigma_px);
    const std::optional<Pattern_Centre> centre =
        find_pattern_centre(search.spots, search.direct_beam);
    const double centre_error = centre ? std::hypot(centre->centre.x_px - rec.centre_x_px,
                                                    centre->centre.y_px - rec.centre_y_px)
                                       : INFINITY;
    centred += centre_error < centre_limit_px ? 1 : 0;
    // The finder's own centre, and its word on how sure it is.
    const bool finder_centred =
        search.direct_beam &&
        std::hypot(search.direct_beam->x_px - rec.centre_x_px,
                   search.direct_beam->y_px - rec.centre_y_px) < centre_limit_px;
    finder_centred_count += finder_centred ? 1 : 0;
    needlessly_unsure += finder_centred && search.centre_ambiguous ? 1 : 0;
    worst_false = std::max(worst_false, s.false_spots);
    total.strong += s.strong;
    total.strong_found += s.strong_found;
    total.within_half_px += s.within_half_px;
    total.saturated += s.saturated;
    total.saturated_within_half_px += s.saturated_within_half_px;
    total.false_spots += s.false_spots;
    if (centre_error >= centre_limit_px || s.false_spots > 3) {
      std::printf("%s [%d %d %d] seed %u: centre off %.2f px, %d false, %d of %d strong\n",
                  zone.crystal.name.c_str(), zone.uvw[0], zone.uvw[1], zone.uvw[2], setup.seed,
                  centre_error, s.false_spots, s.strong_found, s.strong);
    }
  }
  std::printf(
      "%s: centre in %d of %d; strong found %d of %d, %d within 0.5 px; saturated %d of "
      "%d within 0.5 px; %d false spots (worst %d)\n",
      row.name.c_str(), centred, row.patterns, total.strong_found, total.strong,
      total.within_half_px, total.saturated_within_half_px, total.saturated, total.false_spots,
      worst_false);
  EXPECT_GE(centred, required_share * row.patterns);
  EXPECT_GE(finder_centred_count, required_share * row.patterns);
  EXPECT_LE(needlessly_unsure, (1 - required_share) * row.patterns);
  EXPECT_GE(total.strong_found, required_share * total.strong);
  EXPECT_GE(total.within_half_px, required_share * total.strong_found);
  EXPECT_GE(total.saturated_within_half_px, required_share * total.saturated);
  EXPECT_LE(total.false_spots, row.patterns);  // one per pattern on average
  EXPECT_LE(worst_false, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Recorded_Spots,
    testing::Values(Set_Row{"plain_1k", test::Sim_Variant::plain, 1024, 24},
                    Set_Row{"beam_stop_1k", test::Sim_Variant::beam_stop, 1024, 24},
                    Set_Row{"saturated_1k", test::Sim_Variant::saturated, 1024, 24},
                    Set_Row{"plain_2k", test::Sim_Variant::plain, 2048, 2},
                    Set_Row{"beam_stop_4k", test::Sim_Variant::beam_stop, 4096, 1},
                    Set_Row{"saturated_4k", test::Sim_Variant::saturated, 4096, 1}),
    test::Row_Name{});

struct Hint_Row {
  std::string name;
  bool from_file;      // the file's origin, else the caller's hint
  Pixel_Point offset;  // from the true centre
};

class Centre_Hint : public testing::TestWithParam<Hint_Row> {};

// A hint of the beam's place 60 px off, or far off the image, behind a stop, leaves the centre
// to the spots' pairs.
TEST_P(Centre_Hint, IsOnlyAFirstGuess) {
  test::Sim_Setup setup;
  setup.variant = test::Sim_Variant::beam_stop;
  setup.seed = 71;
  test::Sim_Recording rec = test::simulate_recording(test::aluminium(), {0, 1, 1}, setup);
  const Pixel_Point off{rec.centre_x_px + GetParam().offset.x_px,
                        rec.centre_y_px + GetParam().offset.y_px};
  Spot_Finder_Options options;
  if (GetParam().from_file) {
    rec.image.set_calibration(Pixel_Calibration{rec.scale_nm_inv_per_px, rec.scale_nm_inv_per_px,
                                                "1/nm", Calibration_Origin{off.x_px, off.y_px}});
  } else {
    options.centre_hint = off;
  }
  const Spot_Search search = find_spots(rec.image, options);
  ASSERT_TRUE(search.direct_beam.has_value());
  EXPECT_LT(std::hypot(search.direct_beam->x_px - rec.centre_x_px,
                       search.direct_beam->y_px - rec.centre_y_px),
            centre_limit_px);
  EXPECT_GT(search.centre_votes, 10);
  EXPECT_LT(search.centre_uncertainty_px, 0.2);
  EXPECT_FALSE(search.centre_ambiguous);
}

INSTANTIATE_TEST_SUITE_P(Table, Centre_Hint,
                         testing::Values(Hint_Row{"file_origin", true, {48, -36}},
                                         Hint_Row{"given_hint", false, {48, -36}},
                                         Hint_Row{"file_origin_off_the_image", true, {-1e12, 1e9}},
                                         Hint_Row{"given_hint_off_the_image", false, {1e12, -1e9}}),
                         test::Row_Name{});

}  // namespace
}  // namespace orlenta
