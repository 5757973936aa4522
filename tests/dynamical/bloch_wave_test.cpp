/*
 * Checks the Bloch-wave solver against a closed formula for two beams, against an independent
 * multislice on the same beams, and against symmetries and conservation laws. Most tests read a
 * CIF text, hand the structure with a Bloch_Conditions to solve_bloch, and ask the solution for
 * intensities at several thicknesses. Those intensities are ordered like the solution's beams, so
 * beam_row is needed to find a given reflection or to match two solutions. The last tests cover
 * conditions that must be refused with a reason. Lengths are in nm, reciprocal lengths in nm^-1
 * and tilts in mrad.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "beam_multislice.h"
#include "crystal_texts.h"
#include "dynamical/bloch_solution.h"
#include "structure/read_cif.h"
#include "structure/structure_factor.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::Complex;

// The structure of a CIF text; the test fails when it cannot be read.
Crystal_Structure crystal(std::string_view text) {
  Result<Crystal_Structure> read = read_cif_text(text);
  // An expectation, because the fatal assertions of GoogleTest cannot be used in a function that
  // returns a value. After a failure the caller goes on with an empty structure, and the test is
  // already marked as failed.
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
  return read.ok() ? std::move(read).value() : Crystal_Structure{};
}

// Two beams, 0 and g, with U_g in nm^-2 and the excitation error s in nm^-1: the amplitudes
// must follow the Pendellosung I_g(t) = sin^2(pi t sqrt(1 + w^2) / xi) / (1 + w^2), w = s xi,
// xi = K / |U_g|.
struct Two_Beam_Row {
  const char* name;
  Complex potential;
  double excitation_nm_inv;
};

class Two_Beam : public ::testing::TestWithParam<Two_Beam_Row> {};

TEST_P(Two_Beam, FollowsThePendellosung) {
  const Two_Beam_Row& row = GetParam();
  const double wavenumber = 398.0;
  Structure_Matrix matrix;
  matrix.size = 2;
  // Column-major: A_00, A_g0 = U_g, A_0g = U_-g = conj(U_g), A_gg = 2 K s.
  matrix.a = {0.0, row.potential, std::conj(row.potential), 2 * wavenumber * row.excitation_nm_inv};
  // Both beams get the same normal component K, as the formula with its single xi assumes.
  matrix.normal_wavenumber = {wavenumber, wavenumber};
  const Bloch_Waves waves = solve_structure_matrix(matrix);

  // Only the modulus of U_g enters the expected curve; its phase must not matter, which is why the
  // rows use real, complex and imaginary values. For "exact_bragg" xi = 398 / 4 = 99.5 nm and w =
  // 0, so all intensity has moved to g at 49.75 nm. For "outside" |U_g| = 2.915, xi = 136.5 nm and
  // w = 2.73, so the diffracted beam never exceeds 1 / (1 + w^2) = 0.118.
  const double xi = wavenumber / std::abs(row.potential);
  const double w = row.excitation_nm_inv * xi;
  for (double t = 0; t <= 100; t += 2.5) {
    const double root = std::sqrt(1 + w * w);
    const double expected = std::pow(std::sin(std::numbers::pi * t * root / xi), 2) / (1 + w * w);
    // Starts from zeros at each thickness, since add_intensities is given a weight and a vector to
    // fill rather than returning a fresh one.
    std::vector<double> intensities(2, 0.0);
    waves.add_intensities(t, 1.0, intensities);
    EXPECT_NEAR(intensities[1], expected, 1e-9) << "t = " << t;
    // The matrix is Hermitian, so nothing is absorbed and the direct beam holds exactly what the
    // other has not taken.
    EXPECT_NEAR(intensities[0], 1 - expected, 1e-9) << "t = " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Beams, Two_Beam,
                         ::testing::Values(Two_Beam_Row{"exact_bragg", {4.0, 0.0}, 0.0},
                                           Two_Beam_Row{"outside", {2.5, -1.5}, 0.02},
                                           Two_Beam_Row{"inside", {0.0, 6.0}, -0.035}),
                         test::Row_Name{});

// The Bloch waves of a crystal against the beam multislice on the same beams, 0 to 100 nm.
struct Crystal_Row {
  const char* name;
  std::string_view cif;
  Zone_Axis zone;
  Beam_Tilt tilt;
  // With the defaults from here on, a row describes one untilted-cone direction without
  // absorption. Bloch_Convergence shares this type but reads only cif and zone.
  double absorption = 0.0;
  double gmax_nm_inv = 20.0;
  double precession_mrad = 0.0;
  int precession_steps = 1;
};

class Against_Multislice : public ::testing::TestWithParam<Crystal_Row> {};

// The incident direction in the crystal frame; on [0 0 1] the pattern's x and y are the cell's.
std::array<double, 3> crystal_direction(const Zone_Axis& zone, double about_x_mrad,
                                        double about_y_mrad) {
  if (zone == Zone_Axis{0, 0, 1}) {
    // From mrad to radians. The result is a unit vector for any pair of tilts; 3 and -2 mrad give
    // about (-0.002, -0.003, 0.999994).
    const double x = about_x_mrad / 1000;
    const double y = about_y_mrad / 1000;
    return {std::cos(x) * std::sin(y), -std::sin(x), std::cos(x) * std::cos(y)};
  }
  // Other zones have no pattern axes defined here, so a tilt would be silently dropped; the
  // expectation reports it. The normalised indices are the direction itself only because the
  // crystals are cubic: [1 1 0] gives (0.7071, 0.7071, 0).
  EXPECT_TRUE(about_x_mrad == 0 && about_y_mrad == 0) << "tilts are tested along [0 0 1]";
  const double length = std::hypot(zone.u, zone.v, zone.w);
  return {zone.u / length, zone.v / length, zone.w / length};
}

TEST_P(Against_Multislice, AgreesWithinOneHundredthForEveryBeamAboveOneHundredth) {
  const Crystal_Row& row = GetParam();
  const Crystal_Structure structure = crystal(row.cif);
  // No voltage is set here or on the multislice, so the comparison relies on both defaults
  // agreeing; the multislice's is 200 kV.
  Bloch_Conditions conditions;
  conditions.zone = row.zone;
  conditions.tilt = row.tilt;
  conditions.absorption = row.absorption;
  conditions.gmax_nm_inv = row.gmax_nm_inv;
  conditions.precession_mrad = row.precession_mrad;
  conditions.precession_steps = row.precession_steps;
  const Result<Bloch_Solution> solution = solve_bloch(structure, conditions);
  ASSERT_TRUE(solution.ok()) << solution.error();

  // The reference takes over the solver's beams in the same order, so one row number serves both.
  // It starts with all intensity in row 0, which therefore has to be 0 0 0.
  std::vector<Miller_Index> beams;
  for (const Bloch_Beam& beam : solution->beams()) {
    beams.push_back(beam.index);
  }
  test::Beam_Multislice multislice;
  multislice.structure = &structure;
  multislice.zone = {static_cast<double>(row.zone.u), static_cast<double>(row.zone.v),
                     static_cast<double>(row.zone.w)};
  multislice.absorption = row.absorption;
  // Incident directions evenly spaced on a cone around the tilt, averaged with equal weight by the
  // multislice. Eight steps are 45 degrees apart: at 20 mrad step 0 tilts by (20, 0) and step 2 by
  // (0, 20). With one step and no precession only the plain tilt remains.
  for (int step = 0; step < row.precession_steps; ++step) {
    const double azimuth = 2 * std::numbers::pi * step / row.precession_steps;
    multislice.directions.push_back(
        crystal_direction(row.zone, row.tilt.x_mrad + row.precession_mrad * std::cos(azimuth),
                          row.tilt.y_mrad + row.precession_mrad * std::sin(azimuth)));
  }
  // The multislice records every 50 of its 0.1 nm slices; up to 100 nm that makes 21 records, the
  // first at thickness 0.
  const double every_nm = 5;
  const std::vector<std::vector<double>> reference =
      test::beam_multislice(multislice, beams, every_nm, 100);

  double largest_off_beam = 0;
  for (std::size_t record = 0; record < reference.size(); ++record) {
    const double t = every_nm * static_cast<double>(record);
    const std::vector<double> bloch = solution->intensities_at(t);
    double total = 0;
    for (std::size_t g = 0; g < beams.size(); ++g) {
      total += bloch[g];
      if (g > 0) {
        largest_off_beam = std::max(largest_off_beam, bloch[g]);
      }
      // Taking the larger of the two catches a beam that is strong in only one method. Nothing is
      // lost by skipping the rest, as two intensities between 0 and 0.01 cannot differ by more
      // than the tolerance.
      if (std::max(bloch[g], reference[record][g]) > 0.01) {
        EXPECT_NEAR(bloch[g], reference[record][g], 0.01)
            << beams[g].h << ' ' << beams[g].k << ' ' << beams[g].l << " at " << t << " nm";
      }
    }
    // Without absorption the beams must share the full incident intensity. With it some is missing
    // at every thickness but 0, where the sum is still 1.
    if (row.absorption == 0) {
      EXPECT_NEAR(total, 1.0, 1e-9) << "at " << t << " nm";
    } else if (t > 0) {
      EXPECT_LT(total, 1.0) << "at " << t << " nm";
    }
  }
  // Dynamical: the diffracted beams take a good part of the intensity somewhere on the way.
  EXPECT_GT(largest_off_beam, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Crystals, Against_Multislice,
    ::testing::Values(
        Crystal_Row{"silicon_110", test::silicon_cif, {1, 1, 0}, {}},
        Crystal_Row{"gallium_arsenide_001", test::gallium_arsenide_cif, {0, 0, 1}, {}},
        Crystal_Row{"rock_salt_001", test::rock_salt_cif, {0, 0, 1}, {}},
        Crystal_Row{
            "gallium_arsenide_001_tilted", test::gallium_arsenide_cif, {0, 0, 1}, {3.0, -2.0}},
        Crystal_Row{"silicon_110_absorbing", test::silicon_cif, {1, 1, 0}, {}, 0.08},
        Crystal_Row{
            "rock_salt_001_precessing", test::rock_salt_cif, {0, 0, 1}, {}, 0.0, 12.0, 20.0, 8}),
    test::Row_Name{});

// At the exact zone axis of a centrosymmetric crystal g and -g are equal at every thickness.
TEST(Bloch_Symmetry, FriedelPairsAreEqualAtTheZoneAxis) {
  for (const auto& [cif, zone] : {std::pair{test::silicon_cif, Zone_Axis{1, 1, 0}},
                                  std::pair{test::rock_salt_cif, Zone_Axis{0, 0, 1}}}) {
    Bloch_Conditions conditions;
    conditions.zone = zone;
    const Result<Bloch_Solution> solution = solve_bloch(crystal(cif), conditions);
    ASSERT_TRUE(solution.ok()) << solution.error();
    for (const double t : {7.0, 33.0, 81.0}) {
      const std::vector<double> intensities = solution->intensities_at(t);
      for (std::size_t g = 0; g < intensities.size(); ++g) {
        const Miller_Index& index = solution->beams()[g].index;
        // Looks the opposite reflection up by its indices, as its row is not tied to that of g.
        // The beam 0 0 0 is its own opposite.
        const std::optional<std::size_t> opposite =
            solution->beam_row({-index.h, -index.k, -index.l});
        ASSERT_TRUE(opposite.has_value());
        EXPECT_NEAR(intensities[g], intensities[*opposite], 1e-10);
      }
    }
  }
}

// Silicon's (0 0 2) is forbidden by the d glide; along [1 1 0] (1 1 1) + (-1 -1 1) reaches it
// and it grows from nothing. Along [0 0 1] no path within the zero layer reaches (2 0 0).
TEST(Bloch_Symmetry, ForbiddenReflectionsOfSiliconAppearOnlyWhereAPathLeadsToThem) {
  const Crystal_Structure silicon = crystal(test::silicon_cif);
  // Confirms that the reflection has no direct coupling to the incident beam, so any intensity
  // found below comes from multiple scattering.
  EXPECT_LT(std::abs(make_structure_factor_model(silicon)(0, 0, 2)), 1e-12);

  Bloch_Conditions along_110;
  along_110.zone = {1, 1, 0};
  const Result<Bloch_Solution> solution_110 = solve_bloch(silicon, along_110);
  ASSERT_TRUE(solution_110.ok());
  // value() throws when the reflection is absent, so this also requires the solver to keep
  // forbidden reflections among its beams.
  const std::size_t row_002 = solution_110->beam_row({0, 0, 2}).value();
  // At zero thickness everything is still in 0 0 0; the tiny limit leaves room for rounding in the
  // sum over Bloch waves.
  EXPECT_LT(solution_110->intensities_at(0)[row_002], 1e-20);
  EXPECT_GT(solution_110->intensities_at(1)[row_002], 0);
  double strongest = 0;
  for (double t = 5; t <= 100; t += 5) {
    strongest = std::max(strongest, solution_110->intensities_at(t)[row_002]);
  }
  EXPECT_GT(strongest, 0.02);

  Bloch_Conditions along_001;
  along_001.zone = {0, 0, 1};
  const Result<Bloch_Solution> solution_001 = solve_bloch(silicon, along_001);
  ASSERT_TRUE(solution_001.ok());
  const std::size_t row_200 = solution_001->beam_row({2, 0, 0}).value();
  // Allowed (h k 0) reflections of silicon have even h and k with h + k a multiple of 4, and sums
  // of such reflections keep that property. (2 0 0) has h + k = 2, so its intensity stays at
  // rounding level at all thicknesses.
  for (double t = 0; t <= 100; t += 5) {
    EXPECT_LT(solution_001->intensities_at(t)[row_200], 1e-20) << "at " << t << " nm";
  }
}

// The current through the foil is kept when the first Laue zones join the beams.
TEST(Bloch_Symmetry, LaueZonesKeepTheCurrent) {
  Bloch_Conditions conditions;
  conditions.zone = {0, 0, 1};
  conditions.laue_zones = 1;
  conditions.gmax_nm_inv = 10;
  const Result<Bloch_Solution> solution =
      solve_bloch(crystal(test::gallium_arsenide_cif), conditions);
  ASSERT_TRUE(solution.ok()) << solution.error();
  // Without this check the sum below could pass on the zero layer alone and say nothing about the
  // first Laue zone.
  EXPECT_TRUE(std::ranges::any_of(solution->beams(),
                                  [](const Bloch_Beam& beam) { return beam.laue_zone == 1; }));
  for (const double t : {10.0, 50.0, 100.0}) {
    const std::vector<double> intensities = solution->intensities_at(t);
    double total = 0;
    for (const double value : intensities) {
      total += value;
    }
    EXPECT_NEAR(total, 1.0, 1e-9);
  }
}

// Doubling the default g_max moves no beam above 0.01 by more than 0.005. The largest changes
// from 0 to 100 nm are 0.0014 for silicon [1 1 0], 0.0003 for rock salt [0 0 1] and 0.0044 for
// gallium arsenide [0 0 1], whose complex 885-beam problem is too slow for the sanitised suite.
class Bloch_Convergence : public ::testing::TestWithParam<Crystal_Row> {};

TEST_P(Bloch_Convergence, DefaultBeamSetHoldsWhenGmaxIsDoubled) {
  const Crystal_Structure structure = crystal(GetParam().cif);
  Bloch_Conditions conditions;
  conditions.zone = GetParam().zone;
  const Result<Bloch_Solution> standard = solve_bloch(structure, conditions);
  // The same conditions are used again with only g_max changed, so a difference can come from
  // nothing but the added beams.
  conditions.gmax_nm_inv = 2 * default_gmax_nm_inv;
  const Result<Bloch_Solution> doubled = solve_bloch(structure, conditions);
  ASSERT_TRUE(standard.ok() && doubled.ok());
  for (double t = 0; t <= 100; t += 10) {
    const std::vector<double> few = standard->intensities_at(t);
    const std::vector<double> many = doubled->intensities_at(t);
    for (std::size_t g = 0; g < few.size(); ++g) {
      // The larger set has its own order, so each beam is found by its indices; a beam missing
      // there makes value() throw.
      const std::size_t row = doubled->beam_row(standard->beams()[g].index).value();
      // Here the threshold does leave something out: 0.001 against 0.009 differs by more than
      // 0.005 but is skipped, since only beams above 0.01 are held to the limit.
      if (std::max(few[g], many[row]) > 0.01) {
        EXPECT_NEAR(few[g], many[row], 0.005) << "at " << t << " nm";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Crystals, Bloch_Convergence,
    ::testing::Values(Crystal_Row{"silicon_110", test::silicon_cif, {1, 1, 0}, {}},
                      Crystal_Row{"rock_salt_001", test::rock_salt_cif, {0, 0, 1}, {}}),
    test::Row_Name{});

// The reason is a fragment that the error text has to contain, so the wording around it may change
// freely.
struct Refusal_Row {
  const char* name;
  Bloch_Conditions conditions;
  const char* reason;
};

class Refused_Conditions : public ::testing::TestWithParam<Refusal_Row> {};

TEST_P(Refused_Conditions, SayWhy) {
  const Result<Bloch_Solution> solution =
      solve_bloch(crystal(test::silicon_cif), GetParam().conditions);
  // Has to stop the test on success, because there would be no error text to search.
  ASSERT_FALSE(solution.ok());
  EXPECT_NE(solution.error().find(GetParam().reason), std::string::npos) << solution.error();
}

// Applies one change to the default conditions, so each row has a single cause for its refusal.
Bloch_Conditions with(auto change) {
  Bloch_Conditions conditions;
  change(conditions);
  return conditions;
}

// Silicon's shortest reciprocal lattice vector, (1 1 1), is about 3.2 nm^-1 long, so a g_max of 2
// leaves only 0 0 0. At the other end, the square of 1e300 overflows a double, and that row must
// end in the same refusal as 100.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Refused_Conditions,
    ::testing::Values(
        Refusal_Row{"gmax_below_first_ring", with([](Bloch_Conditions& c) { c.gmax_nm_inv = 2.0; }),
                    "holds no reflection besides 0 0 0"},
        Refusal_Row{"gmax_too_large", with([](Bloch_Conditions& c) { c.gmax_nm_inv = 100; }),
                    "more than 1500"},
        Refusal_Row{"gmax_absurd", with([](Bloch_Conditions& c) { c.gmax_nm_inv = 1e300; }),
                    "more than 1500"},
        Refusal_Row{"zero_zone", with([](Bloch_Conditions& c) {
                      c.zone = {0, 0, 0};
                    }),
                    "zone axis"},
        Refusal_Row{"negative_absorption", with([](Bloch_Conditions& c) { c.absorption = -0.1; }),
                    "absorption"},
        Refusal_Row{"no_precession_steps",
                    with([](Bloch_Conditions& c) { c.precession_steps = 0; }), "precession steps"}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
