#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "pattern_indexing/auto_indexing.h"
#include "table_rows.h"

// Found-spot lists laid out from a lattice computed here, as a microscope's recording gives
// them: spots missing, stray spots, a wrong centre, a calibration several percent off or none.
namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr int side_px = 1024;
constexpr double true_scale = 0.02;  // nm^-1 per px
constexpr double true_turn_deg = 31.0;
constexpr double beam_x_px = 530.4;
constexpr double beam_y_px = 497.8;
constexpr double position_noise_px = 0.15;
constexpr double falloff_nm_inv = 4.0;  // intensities fall as exp(-|g| / falloff)

// The reflections of a zone in the plane of the pattern, nm^-1, with their intensity.
struct Plane_Spot {
  double gx;
  double gy;
  double intensity;
};

// Primitive orthorhombic a, b, c along [0 0 1]: (h k 0) at (h / a, k / b).
constexpr double ortho_a = 0.52;
constexpr double ortho_b = 0.71;
constexpr double ortho_c = 0.93;

std::vector<Plane_Spot> orthorhombic_001() {
  std::vector<Plane_Spot> out;
  for (int h = -40; h <= 40; ++h) {
    for (int k = -40; k <= 40; ++k) {
      if (h != 0 || k != 0) {
        const double gx = h / ortho_a;
        const double gy = k / ortho_b;
        out.push_back({gx, gy, std::exp(-std::hypot(gx, gy) / falloff_nm_inv)});
      }
    }
  }
  return out;
}

// Face-centred cubic a along [1 1 0]: h, k, l all even or all odd, h = -k, in the plane
// spanned by [0 0 1] and [1 -1 0] / sqrt 2.
constexpr double fcc_a = 0.81;

std::vector<Plane_Spot> fcc_110() {
  std::vector<Plane_Spot> out;
  for (int h = -30; h <= 30; ++h) {
    for (int l = -30; l <= 30; ++l) {
      const int k = -h;
      const bool unmixed = (h % 2 == 0) == (l % 2 == 0);
      if ((h != 0 || l != 0) && unmixed) {
        const double gx = l / fcc_a;
        const double gy = (h - k) / std::numbers::sqrt2 / fcc_a;
        out.push_back({gx, gy, std::exp(-std::hypot(gx, gy) / falloff_nm_inv)});
      }
    }
  }
  return out;
}

Indexing_Crystal orthorhombic_crystal() {
  Indexing_Crystal c;
  c.cell = {ortho_a, ortho_b, ortho_c, 90, 90, 90};
  c.system_no = system_code::orthorhombic;
  c.bravais = lattice_code::primitive;
  return c;
}

Indexing_Crystal fcc_crystal() {
  Indexing_Crystal c;
  c.cell = {fcc_a, fcc_a, fcc_a, 90, 90, 90};
  c.system_no = system_code::cubic;
  c.bravais = lattice_code::face_centred;
  return c;
}

// A crystal the patterns are not of: hexagonal a = 0.33 nm, c = 0.52 nm.
Indexing_Crystal hexagonal_crystal() {
  Indexing_Crystal c;
  c.cell = {0.33, 0.33, 0.52, 90, 90, 120};
  c.system_no = system_code::hexagonal;
  c.bravais = lattice_code::primitive;
  return c;
}

enum class Pattern { orthorhombic, fcc };

struct Spot_List_Row {
  std::string name;
  Pattern pattern;
  Indexing_Crystal (*crystal)();
  std::optional<double> scale_error;  // of the given scale, relative; none: no scale given
  double scale_uncertainty;
  double missing_share;       // of the reflections in view, left out at random
  int stray_spots;            // faint spots at random places
  bool beam_on_a_reflection;  // the centre's hint lies on a diffracted spot
  bool accepted;
};

struct Spot_List {
  Spot_Search search;
  Pixel_Point beam;
};

Spot_List spot_list(const Spot_List_Row& row, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> jitter(0.0, position_noise_px);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double turn = true_turn_deg * std::numbers::pi / 180;
  Spot_List out;
  out.beam = {beam_x_px, beam_y_px};
  const std::vector<Plane_Spot> plane =
      row.pattern == Pattern::orthorhombic ? orthorhombic_001() : fcc_110();
  constexpr double peak_counts = 50000;
  for (const Plane_Spot& s : plane) {
    // Turned counterclockwise on the screen, the image's y running down.
    const double x = beam_x_px + (s.gx * std::cos(turn) - s.gy * std::sin(turn)) / true_scale;
    const double y = beam_y_px - (s.gx * std::sin(turn) + s.gy * std::cos(turn)) / true_scale;
    if (x < 5 || y < 5 || x > side_px - 6 || y > side_px - 6 || unit(random) < row.missing_share) {
      continue;
    }
    const double counts = peak_counts * s.intensity;
    if (counts < 30) {
      continue;  // below the noise
    }
    out.search.spots.push_back({x + jitter(random), y + jitter(random), counts * 9, counts});
  }
  for (int i = 0; i < row.stray_spots; ++i) {
    const double counts = 40 + 200 * unit(random);
    out.search.spots.push_back({10 + unit(random) * (side_px - 20),
                                10 + unit(random) * (side_px - 20), counts * 9, counts});
  }
  std::sort(out.search.spots.begin(), out.search.spots.end(),
            [](const Found_Spot& a, const Found_Spot& b) { return a.peak > b.peak; });
  out.search.direct_beam = Beam_Disc{beam_x_px, beam_y_px, 8};
  if (row.beam_on_a_reflection) {
    // The brightest reflection taken for the beam: its disc hides it.
    const Found_Spot bright = out.search.spots.front();
    out.search.spots.erase(out.search.spots.begin());
    out.search.direct_beam = Beam_Disc{bright.x_px, bright.y_px, 8};
  }
  return out;
}

Indexing_Crystal crystal_of_row(const Spot_List_Row& row) {
  return row.crystal();
}

// The zone up to the crystal's symmetry: [0 0 1] of the orthorhombic cell, <1 1 0> of the cube.
bool right_zone(Pattern pattern, const Zone_Axis& z) {
  std::array<int, 3> m{std::abs(z.u), std::abs(z.v), std::abs(z.w)};
  if (pattern == Pattern::orthorhombic) {
    return m == std::array<int, 3>{0, 0, 1};
  }
  std::sort(m.begin(), m.end());
  return m == std::array<int, 3>{0, 1, 1};
}

class Spot_List_Indexing : public testing::TestWithParam<Spot_List_Row> {};

// Three seeds each: the accepted answers carry the true zone, beam and scale; the others say
// they are not sure, with their candidates and no accepted fit.
TEST_P(Spot_List_Indexing, IndexesOrSaysItIsNotSure) {
  const Spot_List_Row& row = GetParam();
  for (std::uint32_t seed : {1U, 2U, 3U}) {
    const Spot_List list = spot_list(row, seed);
    Auto_Index_Query query;
    query.crystal = crystal_of_row(row);
    query.accvolt = 200;
    if (row.scale_error) {
      query.scale_nm_inv_per_px = true_scale * (1 + *row.scale_error);
    }
    query.options.scale_uncertainty = row.scale_uncertainty;
    const Result<Auto_Index_Result> indexed =
        auto_index_spots(list.search, side_px, side_px, query);
    ASSERT_TRUE(indexed.ok()) << indexed.error();
    EXPECT_EQ(indexed->accepted, row.accepted) << "seed " << seed << ": " << indexed->verdict;
    EXPECT_EQ(indexed->scale_fitted, !row.scale_error.has_value());
    if (!row.accepted) {
      EXPECT_FALSE(indexed->verdict.empty());
      continue;
    }
    ASSERT_FALSE(indexed->zones.empty());
    const Indexed_Zone& best = indexed->zones.front();
    EXPECT_TRUE(right_zone(row.pattern, best.zone))
        << "seed " << seed << ": [" << best.zone.u << " " << best.zone.v << " " << best.zone.w
        << "]";
    const Detector_Calibration& c = best.fit.calibration;
    EXPECT_LT(std::hypot(c.centre_x_px - beam_x_px, c.centre_y_px - beam_y_px), 1.0)
        << "seed " << seed;
    EXPECT_NEAR(c.scale_nm_inv_per_px / true_scale, 1.0, 0.005) << "seed " << seed;
    EXPECT_GT(best.figure_of_merit, 0.6) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Spot_List_Indexing,
    testing::Values(
        Spot_List_Row{"exact", Pattern::orthorhombic, orthorhombic_crystal, 0.0, 0.1, 0, 0, false,
                      true},
        Spot_List_Row{"fcc_3_percent_off", Pattern::fcc, fcc_crystal, 0.03, 0.1, 0, 0, false, true},
        Spot_List_Row{"fcc_8_percent_off", Pattern::fcc, fcc_crystal, -0.08, 0.1, 0, 0, false,
                      true},
        Spot_List_Row{"ortho_8_percent_off", Pattern::orthorhombic, orthorhombic_crystal, 0.08, 0.1,
                      0, 0, false, true},
        Spot_List_Row{"no_scale", Pattern::fcc, fcc_crystal, std::nullopt, 0.1, 0, 0, false, true},
        Spot_List_Row{"no_scale_ortho", Pattern::orthorhombic, orthorhombic_crystal, std::nullopt,
                      0.1, 0.1, 10, false, true},
        Spot_List_Row{"missing_and_stray", Pattern::fcc, fcc_crystal, 0.03, 0.1, 0.2, 30, false,
                      true},
        Spot_List_Row{"beam_on_a_reflection", Pattern::fcc, fcc_crystal, 0.03, 0.1, 0.0, 0, true,
                      true},
        Spot_List_Row{"beam_on_a_reflection_ortho", Pattern::orthorhombic, orthorhombic_crystal,
                      -0.03, 0.1, 0.1, 10, true, true},
        Spot_List_Row{"scale_beyond_its_uncertainty", Pattern::fcc, fcc_crystal, 0.08, 0.04, 0, 0,
                      false, false},
        Spot_List_Row{"wrong_crystal", Pattern::fcc, hexagonal_crystal, 0.03, 0.1, 0, 0, false,
                      false},
        Spot_List_Row{"wrong_crystal_ortho", Pattern::orthorhombic, fcc_crystal, 0.03, 0.1, 0.1, 10,
                      false, false}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
