#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "approx.h"
#include "pattern_indexing/auto_indexing.h"
#include "synthetic_indexing.h"

namespace orlenta {
namespace {

constexpr int test_side_px = 512;
constexpr int seeds_per_system = 6;
constexpr double required_share = 0.9;
constexpr double centre_limit_px = 1.0;
constexpr double rotation_limit_deg = 0.5;

constexpr Whole all_systems[] = {
    system_code::triclinic, system_code::monoclinic, system_code::orthorhombic, system_code::square,
    system_code::trigonal,  system_code::hexagonal,  system_code::cubic};

Auto_Index_Query query_for(const test::Synthetic_Case& c) {
  Auto_Index_Query query;
  query.crystal = test::crystal_of(c.zone);
  query.accvolt = test::zone_accvolt_kv;
  query.scale_nm_inv_per_px = c.nominal_scale;
  return query;
}

// Random crystals and zones of all seven systems, drawn with Gaussian spots weighted by the
// computation's excitation (fading with |g|), a saturated direct beam, a diffuse halo, Poisson
// noise, a random rotation, a scale 3 % off at most and a shifted centre; recorded in turn as
// 16-bit TIFF, DM3 and DM4 and read back. The zone must come first, with centre and rotation
// right and the answer accepted, in nine cases of ten.
TEST(Auto_Indexing, FindsTheZoneCentreAndRotationOfSyntheticRecordings) {
  const test::Recording_Format formats[] = {
      test::Recording_Format::tiff, test::Recording_Format::dm3, test::Recording_Format::dm4};
  int cases = 0;
  int zone_first = 0;
  int all_right = 0;
  for (Whole system : all_systems) {
    for (int s = 0; s < seeds_per_system; ++s) {
      const auto seed = static_cast<std::uint32_t>(100 * system + s);
      const test::Synthetic_Case c = test::synthetic_case(system, seed, test_side_px);
      const test::Recording_Format format = formats[cases % 3];
      ++cases;
      const Result<Pattern_Image> image =
          test::recorded(c.image, format, c.setup.truth.scale_nm_inv_per_px);
      ASSERT_TRUE(image.ok()) << image.error();
      const Auto_Index_Query query = query_for(c);
      const Result<Auto_Index_Result> indexed = auto_index(*image, query);
      if (!indexed || indexed->zones.empty()) {
        ADD_FAILURE() << c.zone.description << ": "
                      << (indexed ? indexed->verdict : indexed.error());
        continue;
      }
      const Indexed_Zone& best = indexed->zones.front();
      const bool zone_ok = test::same_zone(c.zone, best.zone);
      const test::Placement_Error e = test::placement_error(c, best, query.crystal);
      const bool placed = indexed->accepted && e.centre_px < centre_limit_px &&
                          std::fabs(e.rotation_deg) < rotation_limit_deg && e.matched_share > 0.8;
      zone_first += zone_ok ? 1 : 0;
      all_right += zone_ok && placed ? 1 : 0;
      if (!(zone_ok && placed)) {
        std::printf("missed: %s -> [%d %d %d], centre %.2f px, turn %.2f deg, share %.2f%s%s\n",
                    c.zone.description.c_str(), best.zone.u, best.zone.v, best.zone.w, e.centre_px,
                    e.rotation_deg, e.matched_share,
                    indexed->accepted ? "" : "; not sure: ", indexed->verdict.c_str());
      }
    }
  }
  std::printf("zone first in %d of %d, with centre and rotation in %d\n", zone_first, cases,
              all_right);
  EXPECT_GE(all_right, required_share * cases);
}

TEST(Auto_Indexing, ReportsScaleAndTheCameraConstantItImplies) {
  const test::Synthetic_Case c = test::synthetic_case(system_code::cubic, 7, test_side_px);
  Auto_Index_Query query = query_for(c);
  constexpr double pixel_mm = 0.015;
  query.pixel_size_mm = pixel_mm;
  query.centre = Pixel_Point{c.setup.truth.centre_x_px + 0.5, c.setup.truth.centre_y_px - 0.5};
  const Result<Auto_Index_Result> indexed = auto_index(c.image, query);
  ASSERT_TRUE(indexed.ok()) << indexed.error();
  ASSERT_FALSE(indexed->zones.empty()) << indexed->verdict;
  const Indexed_Zone& best = indexed->zones.front();
  EXPECT_TRUE(test::same_zone(c.zone, best.zone)) << c.zone.description;
  const double scale = best.fit.calibration.scale_nm_inv_per_px;
  EXPECT_TRUE(test::near(scale, c.setup.truth.scale_nm_inv_per_px, 0.005));
  // lambda at 200 kV, relativistic: h / sqrt(2 m e V (1 + e V / (2 m c^2))) = 0.0025079 nm.
  constexpr double wavelength_nm = 0.00250793;
  EXPECT_TRUE(test::near(best.camera_constant_nm_mm, pixel_mm / scale, 1e-12));
  EXPECT_TRUE(test::near(best.camera_length_mm, pixel_mm / scale / wavelength_nm, 1e-4));
  EXPECT_GE(best.fit.matched, 8);
  EXPECT_LT(best.fit.residual_px, 0.5);
  EXPECT_EQ(best.identified.size(), 2U);
}

// How a recording departs from the plain synthetic one.
enum class Mishap { beam_stop, saturation, scale_8_percent, wrong_crystal };

struct Mishap_Row {
  const char* name;
  Mishap mishap;
};

// A dark rod from the left edge over the direct beam, as a beam stop shades it.
Pattern_Image with_beam_stop(const test::Synthetic_Case& c) {
  std::vector<float> v = c.image.values();
  constexpr double half_width_px = 7;
  const int w = c.image.width();
  for (int y = 0; y < c.image.height(); ++y) {
    for (int x = 0; x < w; ++x) {
      const bool on_rod = x <= c.setup.truth.centre_x_px + half_width_px &&
                          std::fabs(y - c.setup.truth.centre_y_px) <= half_width_px;
      if (on_rod) {
        v[static_cast<std::size_t>(y) * w + x] = 8;
      }
    }
  }
  return Pattern_Image::from_values(w, c.image.height(), Pixel_Type::uint16, v).value();
}

// The beam and the strongest spots clipped at an eighth of the beam's peak.
Pattern_Image saturated(const test::Synthetic_Case& c) {
  std::vector<float> v = c.image.values();
  const auto clip = static_cast<float>(c.setup.beam_peak_counts / 8);
  for (float& value : v) {
    value = std::min(value, clip);
  }
  return Pattern_Image::from_values(c.image.width(), c.image.height(), Pixel_Type::uint16, v)
      .value();
}

// A crystal of another system and size than any zone drawn: the answer must not be accepted.
Indexing_Crystal unrelated_crystal() {
  Indexing_Crystal crystal;
  crystal.cell = {0.2731, 0.2731, 0.6119, 90, 90, 120};
  crystal.system_no = system_code::hexagonal;
  crystal.bravais = lattice_code::primitive;
  return crystal;
}

class Mishaps : public testing::TestWithParam<Mishap_Row> {};

// Two zones of every system per mishap: with a beam stop, saturation or a scale 8 % off, the
// true zone comes first and accepted with the beam within a pixel in nine cases of ten; given
// a wrong crystal, none is accepted in nine of ten.
TEST_P(Mishaps, StillIndexesOrSaysItIsNotSure) {
  const Mishap mishap = GetParam().mishap;
  int cases = 0;
  int right = 0;
  for (Whole system : all_systems) {
    for (int s = 0; s < 2; ++s) {
      const auto seed = static_cast<std::uint32_t>(700 + 100 * system + s);
      test::Synthetic_Case c = test::synthetic_case(system, seed, test_side_px);
      Auto_Index_Query query = query_for(c);
      Pattern_Image image = c.image;
      if (mishap == Mishap::beam_stop) {
        image = with_beam_stop(c);
      } else if (mishap == Mishap::saturation) {
        image = saturated(c);
      } else if (mishap == Mishap::scale_8_percent) {
        query.scale_nm_inv_per_px = c.setup.truth.scale_nm_inv_per_px * (s == 0 ? 1.08 : 0.92);
      } else {
        query.crystal = unrelated_crystal();
      }
      ++cases;
      const Result<Auto_Index_Result> indexed = auto_index(image, query);
      ASSERT_TRUE(indexed.ok()) << indexed.error();
      if (mishap == Mishap::wrong_crystal) {
        right += indexed->accepted ? 0 : 1;
        continue;
      }
      bool ok = indexed->accepted && test::same_zone(c.zone, indexed->zones.front().zone);
      if (ok) {
        const Detector_Calibration& fit = indexed->zones.front().fit.calibration;
        ok = std::hypot(fit.centre_x_px - c.setup.truth.centre_x_px,
                        fit.centre_y_px - c.setup.truth.centre_y_px) < centre_limit_px;
      }
      right += ok ? 1 : 0;
      if (!ok) {
        std::printf("%s: %s: %s\n", GetParam().name, c.zone.description.c_str(),
                    indexed->verdict.c_str());
      }
    }
  }
  EXPECT_GE(right, required_share * cases) << right << " of " << cases;
}

INSTANTIATE_TEST_SUITE_P(Recordings, Mishaps,
                         testing::Values(Mishap_Row{"beam_stop", Mishap::beam_stop},
                                         Mishap_Row{"saturation", Mishap::saturation},
                                         Mishap_Row{"scale_8_percent", Mishap::scale_8_percent},
                                         Mishap_Row{"wrong_crystal", Mishap::wrong_crystal}),
                         [](const auto& row) { return std::string(row.param.name); });

struct Refusal_Row {
  const char* name;
  double scale;
  double accvolt;
  Elliptical_Distortion distortion{};
};

TEST(Auto_Indexing, RefusesAMalformedQueryAndAnEmptyPattern) {
  const test::Synthetic_Case c = test::synthetic_case(system_code::cubic, 3, 128);
  for (const Refusal_Row& row : {Refusal_Row{"zero_scale", 0.0, 200},
                                 {"nan_scale", NAN, 200},
                                 {"no_voltage", 0.01, 0},
                                 {"ellipticity_in_percent", 0.01, 200, {2.0, 30}},
                                 {"negative_ellipticity", 0.01, 200, {-0.01, 30}}}) {
    Auto_Index_Query query = query_for(c);
    query.scale_nm_inv_per_px = row.scale;
    query.accvolt = row.accvolt;
    query.distortion = row.distortion;
    EXPECT_FALSE(auto_index(c.image, query).ok()) << row.name;
  }
  const std::vector<float> flat(64 * 64, 100.0F);
  const Pattern_Image blank = Pattern_Image::from_values(64, 64, Pixel_Type::uint16, flat).value();
  const Result<Auto_Index_Result> none = auto_index(blank, query_for(c));
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->accepted);
  EXPECT_TRUE(none->zones.empty());
  EXPECT_FALSE(none->verdict.empty());
}

}  // namespace
}  // namespace orlenta
