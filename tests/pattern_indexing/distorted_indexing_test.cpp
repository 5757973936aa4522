#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "pattern_indexing/auto_indexing.h"
#include "recording_simulator.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// A spot recording through lenses of known elliptical distortion, with a beam stop and noise.
struct Distorted_Row {
  std::string name;
  test::Sim_Crystal crystal;
  Whole system_no;
  Whole bravais;
  std::array<int, 3> uvw;
  double ellipticity;
  double major_axis_deg;
  std::uint32_t seed;
};

Indexing_Crystal told(const Distorted_Row& row) {
  Indexing_Crystal crystal;
  const test::Sim_Crystal& x = row.crystal;
  crystal.cell = {x.a, x.b, x.c, x.alpha, x.beta, x.gamma};
  crystal.system_no = row.system_no;
  crystal.bravais = row.bravais;
  return crystal;
}

// The row's recording, with a beam stop and noise, through its lenses.
test::Sim_Recording recording_of(const Distorted_Row& row) {
  test::Sim_Setup setup;
  setup.variant = test::Sim_Variant::beam_stop;
  setup.seed = row.seed;
  setup.ellipticity = row.ellipticity;
  setup.major_axis_deg = row.major_axis_deg;
  return test::simulate_recording(row.crystal, row.uvw, setup);
}

// The row's crystal at 200 kV, no distortion given yet.
Auto_Index_Query query_of(const Distorted_Row& row) {
  Auto_Index_Query query;
  query.crystal = told(row);
  query.accvolt = 200;
  return query;
}

// |u|, |v|, |w| in order: a zone of the true one's form.
std::array<int, 3> form_of(int u, int v, int w) {
  std::array<int, 3> form{std::abs(u), std::abs(v), std::abs(w)};
  std::sort(form.begin(), form.end());
  return form;
}

class Distorted_Indexing : public testing::TestWithParam<Distorted_Row> {};

// With the ring standard's distortion given, the zone is found with the scale within 0.3 % of
// the truth (the geometric mean of the stretched and shrunk axes), the centre within a pixel and
// an rms misfit well below that of the fit that ignores the distortion.
TEST_P(Distorted_Indexing, FitsTheTrueScaleWithTheDistortionHeldFixed) {
  const Distorted_Row& row = GetParam();
  const test::Sim_Recording rec = recording_of(row);
  Auto_Index_Query query = query_of(row);
  query.scale_nm_inv_per_px = rec.scale_nm_inv_per_px * 1.02;
  const Result<Auto_Index_Result> plain = auto_index(rec.image, query);
  query.distortion = {row.ellipticity, row.major_axis_deg};
  const Result<Auto_Index_Result> straight = auto_index(rec.image, query);
  ASSERT_TRUE(plain.ok() && straight.ok());
  ASSERT_FALSE(straight->zones.empty()) << straight->verdict;
  EXPECT_TRUE(straight->accepted) << straight->verdict;
  const Indexed_Zone& best = straight->zones.front();
  EXPECT_EQ(form_of(best.zone.u, best.zone.v, best.zone.w),
            form_of(row.uvw[0], row.uvw[1], row.uvw[2]));
  const Detector_Calibration& c = best.fit.calibration;
  const double scale_error = c.scale_nm_inv_per_px / rec.scale_nm_inv_per_px - 1;
  EXPECT_LT(std::fabs(scale_error), 0.003);
  EXPECT_LT(std::hypot(c.centre_x_px - rec.centre_x_px, c.centre_y_px - rec.centre_y_px), 1.0);
  EXPECT_EQ(c.distortion.ellipticity, row.ellipticity);
  EXPECT_EQ(c.distortion.major_axis_deg, row.major_axis_deg);
  const double plain_rms = plain->zones.empty() ? INFINITY : plain->zones.front().fit.residual_px;
  EXPECT_LT(best.fit.residual_px, 0.5 * plain_rms);
  std::printf("%s: scale off %.3f %%, rms %.3f px against %.3f px undistorted fit\n",
              row.name.c_str(), 100 * scale_error, best.fit.residual_px, plain_rms);
}

// A distortion of another camera length, its major axis where this one's minor axis lies,
// doubles the misfit instead of taking it out: the fit is not accepted, or fits worse than with
// no distortion at all.
TEST_P(Distorted_Indexing, AWrongDistortionIsNoBetterThanNone) {
  const Distorted_Row& row = GetParam();
  const test::Sim_Recording rec = recording_of(row);
  Auto_Index_Query query = query_of(row);
  query.scale_nm_inv_per_px = rec.scale_nm_inv_per_px;
  const Result<Auto_Index_Result> plain = auto_index(rec.image, query);
  query.distortion = {row.ellipticity, row.major_axis_deg + 90};
  const Result<Auto_Index_Result> crossed = auto_index(rec.image, query);
  ASSERT_TRUE(plain.ok() && crossed.ok());
  if (crossed->accepted) {
    ASSERT_FALSE(plain->zones.empty());
    EXPECT_GT(crossed->zones.front().fit.residual_px, plain->zones.front().fit.residual_px);
  }
  std::printf("%s crossed: %s\n", row.name.c_str(),
              crossed->accepted ? "accepted" : crossed->verdict.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, Distorted_Indexing,
                         testing::Values(Distorted_Row{"fcc_110",
                                                       test::aluminium(),
                                                       system_code::cubic,
                                                       lattice_code::face_centred,
                                                       {1, 1, 0},
                                                       0.025,
                                                       35,
                                                       41},
                                         Distorted_Row{"hexagonal_001",
                                                       test::magnesium(),
                                                       system_code::hexagonal,
                                                       lattice_code::primitive,
                                                       {0, 0, 1},
                                                       0.03,
                                                       118,
                                                       43}),
                         test::Row_Name{});

}  // namespace
}  // namespace orlenta
