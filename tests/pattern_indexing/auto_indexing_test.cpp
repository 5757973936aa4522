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
// right, in nine cases of ten.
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
      const bool placed = e.centre_px < centre_limit_px &&
                          std::fabs(e.rotation_deg) < rotation_limit_deg && e.matched_share > 0.8;
      zone_first += zone_ok ? 1 : 0;
      all_right += zone_ok && placed ? 1 : 0;
      if (!(zone_ok && placed)) {
        std::printf("missed: %s -> [%d %d %d], centre %.2f px, turn %.2f deg, share %.2f\n",
                    c.zone.description.c_str(), best.zone.u, best.zone.v, best.zone.w, e.centre_px,
                    e.rotation_deg, e.matched_share);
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

struct Refusal_Row {
  const char* name;
  double scale;
  double accvolt;
};

TEST(Auto_Indexing, RefusesAMalformedQueryAndAnEmptyPattern) {
  const test::Synthetic_Case c = test::synthetic_case(system_code::cubic, 3, 128);
  for (const Refusal_Row& row :
       {Refusal_Row{"zero_scale", 0.0, 200}, {"nan_scale", NAN, 200}, {"no_voltage", 0.01, 0}}) {
    Auto_Index_Query query = query_for(c);
    query.scale_nm_inv_per_px = row.scale;
    query.accvolt = row.accvolt;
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
