/*
 * Tests the list of powder rings computed for a crystal up to a largest q. With atoms, from a CIF
 * structure, the rings are checked for the absences and intensities that the atoms cause; with a
 * bare lattice, for centring and multiplicity alone. The expected values come from tables or from
 * sums and enumerations done here, independently of powder_rings. Rings are expected in order of
 * rising q, where q is 1/d without a factor 2 pi, and are compared one by one after their number
 * has been checked.
 */
#include "powder/powder_rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>

#include "approx.h"
#include "crystal/crystal_catalogue.h"
#include "gold_cif.h"
#include "structure/electron_scattering.h"
#include "structure/read_cif.h"
#include "synthetic_rings.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::near;

Crystal_Structure gold() {
  return read_cif_text(test::gold_cif).value();
}

// Gold's rings against the textbook table: d = a / sqrt(h^2 + k^2 + l^2), the multiplicities,
// and multiplicity x |F|^2 with F summed here over the four atoms of the cell.
TEST(Powder_Rings, GoldMatchesTheTextbookTable) {
  // In a cubic cell q is sqrt(n) / a with n = h^2 + k^2 + l^2. A limit at 24.5 falls between whole
  // numbers, so rounding cannot decide whether the line n = 24 is in.
  const Result<std::vector<Powder_Ring>> rings =
      powder_rings(structure_ring_crystal(gold()), std::sqrt(24.5) / test::gold_a_nm);
  ASSERT_TRUE(rings.ok()) << rings.error();
  ASSERT_EQ(rings->size(), std::size(test::gold_lines));
  const Electron_Form_Factor f = electron_form_factor(79).value();
  const std::array<std::array<double, 3>, 4> atoms = {
      {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
  // The expected intensity before scaling. For (1 1 1) the phases are 0 and three times 2 pi, so
  // the four atoms add up to F = 4f; std::norm gives |F|^2, here 16 f^2.
  const auto weight = [&](const test::Gold_Line& line) {
    const double d = test::gold_a_nm / std::sqrt(static_cast<double>(line.n));
    std::complex<double> sum = 0;
    for (const auto& x : atoms) {
      const double phase = 2 * std::numbers::pi * (line.h * x[0] + line.k * x[1] + line.l * x[2]);
      // The form factor takes the square of 1 / (2d), hence 1 / (4 d^2).
      sum += f(1 / (4 * d * d)) * std::polar(1.0, phase);
    }
    return line.multiplicity * std::norm(sum);
  };
  // Intensities are relative to the strongest ring, which for gold is the first line of the table.
  const double strongest = weight(test::gold_lines[0]);
  for (std::size_t i = 0; i < rings->size(); ++i) {
    const test::Gold_Line& line = test::gold_lines[i];
    const Powder_Ring& ring = (*rings)[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(ring.hkl, (Miller_Index{line.h, line.k, line.l}));
    EXPECT_EQ(ring.multiplicity, line.multiplicity);
    EXPECT_TRUE(near(ring.d_nm, test::gold_a_nm / std::sqrt(static_cast<double>(line.n)), 1e-9));
    EXPECT_TRUE(near(ring.q_nm_inv * ring.d_nm, 1.0, 1e-12));
    EXPECT_TRUE(near(ring.intensity, weight(line) / strongest, 1e-9));
  }
}

// (3 3 3) and (5 1 1) share a plane spacing but no symmetry: two rings at one q.
TEST(Powder_Rings, AccidentalCoincidencesStayApart) {
  // 5^2 + 1 + 1 and 3 * 3^2 are both 27, so the limit 27.5 makes this pair the last two rings.
  const std::vector<Powder_Ring> rings =
      powder_rings(structure_ring_crystal(gold()), std::sqrt(27.5) / test::gold_a_nm).value();
  // Has to stop the test here, as size() - 2 would wrap around on a shorter list.
  ASSERT_GE(rings.size(), 2u);
  const Powder_Ring& a = rings[rings.size() - 2];
  const Powder_Ring& b = rings.back();
  EXPECT_TRUE(near(a.q_nm_inv, b.q_nm_inv, 1e-12));
  // At equal q the order is fixed as well: (5 1 1) comes before (3 3 3).
  EXPECT_EQ(a.hkl, (Miller_Index{5, 1, 1}));
  EXPECT_EQ(a.multiplicity, 24);
  EXPECT_EQ(b.hkl, (Miller_Index{3, 3, 3}));
  EXPECT_EQ(b.multiplicity, 8);
}

// Without a structure: the centring's absences and the holohedry, each reflection weighing 1.
// The rings are checked against an enumeration here that groups the allowed reflections by
// their plane spacing, which equals the Laue grouping where no spacings coincide by accident.
struct Lattice_Row {
  const char* name;
  Unit_Cell cell;
  Whole system_no;
  Whole bravais;
  double q_max;
  // The indices that must stand for the innermost ring.
  Miller_Index first;
};

class Lattice_Rings : public ::testing::TestWithParam<Lattice_Row> {};

// Returns 1/d^2 in nm^-2. The second formula holds for cells with three right angles only, so
// monoclinic, rhombohedral or triclinic rows would need one of their own. Hexagonal (1 0 0) with a
// = 0.3209 gives 4/3 / 0.10298 = 12.95.
double spacing_squared(const Unit_Cell& c, Whole system_no, int h, int k, int l) {
  if (system_no == system_code::hexagonal) {
    return 4.0 / 3.0 * (h * h + h * k + k * k) / (c.a * c.a) + l * l / (c.c * c.c);
  }
  return h * h / (c.a * c.a) + k * k / (c.b * c.b) + l * l / (c.c * c.c);
}

TEST_P(Lattice_Rings, MatchAnEnumerationBySpacing) {
  const Lattice_Row& row = GetParam();
  // No atoms are set, so the intensities can rest on nothing but the number of reflections in a
  // ring.
  Ring_Crystal crystal;
  crystal.crystal.cell = row.cell;
  crystal.crystal.system_no = row.system_no;
  crystal.crystal.bravais = row.bravais;
  const Result<std::vector<Powder_Ring>> rings = powder_rings(crystal, row.q_max);
  ASSERT_TRUE(rings.ok()) << rings.error();

  // Rounding to a whole key gathers reflections whose q^2 differs just in the last bits: the
  // twelve of type (1 1 0) at a = 0.3165 share the key near 19.9656e6. The map also sorts the keys
  // by rising q.
  std::map<long long, int> counted;  // q^2 in 1e-6 nm^-2 -> reflections
  // Wide enough for the rows below, whose limits reach no index above 4; a larger cell or q_max
  // must still fit within 30.
  for (int h = -30; h <= 30; ++h) {
    for (int k = -30; k <= 30; ++k) {
      for (int l = -30; l <= 30; ++l) {
        // Compared with 0 and not with 1, because an odd negative sum leaves the remainder -1.
        const bool body = (h + k + l) % 2 != 0;
        const bool face = (h + k) % 2 != 0 || (k + l) % 2 != 0;
        const bool absent = (row.bravais == lattice_code::body_centred && body) ||
                            (row.bravais == lattice_code::face_centred && face);
        const double q2 = spacing_squared(row.cell, row.system_no, h, k, l);
        // The origin is no reflection and would add a ring at q = 0.
        if ((h || k || l) && !absent && q2 <= row.q_max * row.q_max) {
          ++counted[std::llround(q2 * 1e6)];
        }
      }
    }
  }
  // Must hold before the walk below, which advances the map iterator once per ring without testing
  // for the end.
  ASSERT_EQ(rings->size(), counted.size());
  int strongest = 0;
  for (const auto& [q2, count] : counted) {
    strongest = std::max(strongest, count);
  }
  auto it = counted.begin();
  for (const Powder_Ring& ring : *rings) {
    // The tolerance is loose because the key has been rounded to 1e-6 nm^-2.
    EXPECT_TRUE(near(ring.q_nm_inv * ring.q_nm_inv, it->first * 1e-6, 1e-5));
    EXPECT_EQ(ring.multiplicity, it->second);
    EXPECT_TRUE(near(ring.intensity, static_cast<double>(it->second) / strongest, 1e-12));
    ++it;
  }
  EXPECT_EQ(rings->front().hkl, row.first);
}

// The first ring follows from the longest spacing: in the face-centred row (0 0 2) has q^2 = 4 /
// 0.73^2 = 7.51, below the 8.56 of (1 1 1).
const Lattice_Row lattice_rows[] = {
    {"BodyCentredCubic",
     {0.3165, 0.3165, 0.3165, 90, 90, 90},
     system_code::cubic,
     lattice_code::body_centred,
     12.0,
     {1, 1, 0}},
    {"PrimitiveTetragonal",
     {0.4, 0.4, 0.6123, 90, 90, 90},
     system_code::square,
     lattice_code::primitive,
     7.0,
     {0, 0, 1}},
    {"Hexagonal",
     {0.3209, 0.3209, 0.5211, 90, 90, 120},
     system_code::hexagonal,
     lattice_code::primitive,
     8.0,
     {0, 0, 1}},
    {"FaceCentredOrthorhombic",
     {0.5, 0.61, 0.73, 90, 90, 90},
     system_code::orthorhombic,
     lattice_code::face_centred,
     6.0,
     {0, 0, 2}},
};
INSTANTIATE_TEST_SUITE_P(Rings, Lattice_Rings, ::testing::ValuesIn(lattice_rows), test::Row_Name{});

// Structures whose space groups forbid more than their centring: silicon's d glide takes
// (2 0 0) and (4 2 0), its atoms on special positions (2 2 2); magnesium's screw axis (0 0 1)
// and its c glide (1 1 1). The rings in
// order with the multiplicities textbooks list, at the spacings of the cell's formula.
struct Structure_Ring {
  int h, k, l;
  int multiplicity;
};

struct Structure_Row {
  const char* name;
  const char* file;
  Whole system_no;
  // The smallest plane spacing to list; its reciprocal is passed as the largest q.
  double d_min_nm;
  // In order of rising q, with the indices that powder_rings picks to stand for the ring.
  std::vector<Structure_Ring> rings;
};

class Structure_Rings : public ::testing::TestWithParam<Structure_Row> {};

TEST_P(Structure_Rings, FollowTheSpaceGroup) {
  const Structure_Row& row = GetParam();
  const Crystal_Structure structure =
      read_cif_file(std::string(ORLENTA_STRUCTURE_DATA) + "/" + row.file).value();
  const Result<std::vector<Powder_Ring>> rings =
      powder_rings(structure_ring_crystal(structure), 1.0 / row.d_min_nm);
  ASSERT_TRUE(rings.ok()) << rings.error();
  // A forbidden reflection that slips in shows up here as one ring too many.
  ASSERT_EQ(rings->size(), row.rings.size());
  for (std::size_t i = 0; i < rings->size(); ++i) {
    const Structure_Ring& expected = row.rings[i];
    const Powder_Ring& ring = (*rings)[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(ring.hkl, (Miller_Index{expected.h, expected.k, expected.l}));
    EXPECT_EQ(ring.multiplicity, expected.multiplicity);
    // Uses the cell read from the file, so the check ties q to the indices and does not depend on
    // cell constants repeated here.
    EXPECT_TRUE(near(
        ring.q_nm_inv * ring.q_nm_inv,
        spacing_squared(structure.cell, row.system_no, expected.h, expected.k, expected.l), 1e-9));
    EXPECT_GT(ring.intensity, 0.0);
  }
}

// Silicon's limit lies just past n = 27, so it takes in the coincident pair (5 1 1) and (3 3 3),
// which must stay two rings here too.
const Structure_Row structure_rows[] = {
    {"Silicon",
     "si.cif",
     system_code::cubic,
     0.5431 / std::sqrt(27.5),
     {{1, 1, 1, 8},
      {2, 2, 0, 12},
      {3, 1, 1, 24},
      {4, 0, 0, 6},
      {3, 3, 1, 24},
      {4, 2, 2, 24},
      {5, 1, 1, 24},
      {3, 3, 3, 8}}},
    {"Magnesium",
     "mg.cif",
     system_code::hexagonal,
     0.1300,
     {{1, 0, 0, 6},
      {0, 0, 2, 2},
      {1, 0, 1, 12},
      {1, 0, 2, 12},
      {1, 1, 0, 6},
      {1, 0, 3, 12},
      {2, 0, 0, 6},
      {1, 1, 2, 12},
      {2, 0, 1, 12},
      {0, 0, 4, 2}}},
};
INSTANTIATE_TEST_SUITE_P(Rings, Structure_Rings, ::testing::ValuesIn(structure_rows),
                         test::Row_Name{});

// A limit must be a positive number and small enough to enumerate: at 1e6 nm^-1 and a = 0.4 nm the
// indices would run to 400000.
TEST(Powder_Rings, RefusesWhatGivesNoList) {
  Ring_Crystal cubic;
  cubic.crystal.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  cubic.crystal.system_no = system_code::cubic;
  EXPECT_FALSE(powder_rings(cubic, 0.0).ok());
  EXPECT_FALSE(powder_rings(cubic, std::nan("")).ok());
  EXPECT_FALSE(powder_rings(cubic, 1e6).ok());
  Ring_Crystal flat = cubic;
  // Three angles of 120 degrees add up to 360, so the axes lie in one plane and the cell has no
  // volume and no reciprocal lattice.
  flat.crystal.cell = {0.4, 0.4, 0.4, 120, 120, 120};
  EXPECT_FALSE(powder_rings(flat, 5.0).ok());
}

}  // namespace
}  // namespace orlenta
