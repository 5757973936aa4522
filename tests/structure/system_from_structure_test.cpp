/*
 * Checks how system_from_structure turns a crystal structure into a lattice system, a centring
 * code and six cell constants. Each test writes a small CIF text from a cell and a space group
 * symbol, reads it with read_cif_text and passes the result on, so the reader's handling of the
 * symbol is exercised too. The table covers settings that keep their own system and settings that
 * fall back to triclinic; the two single tests cover snapping to the exact form and the group that
 * survives the fallback.
 */
#include <gtest/gtest.h>

#include <string>

#include "approx.h"
#include "crystal/crystal_catalogue.h"
#include "structure/read_cif.h"
#include "structure/system_from_structure.h"
#include "structure_fixtures.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::near;

// One carbon atom in the cell (angstrom, degrees) and space group `symbol`.
std::string one_atom_cif(const std::array<double, 6>& cell, const std::string& symbol) {
  // Same order as the cell array: three lengths, then alpha, beta, gamma. The loop below pairs
  // them by index, so reordering one side alone would swap constants.
  const char* tags[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  // CIF items belong to a data block, so its header has to come first.
  std::string text = "data_test\n";
  for (std::size_t i = 0; i < cell.size(); ++i) {
    // std::to_string writes six decimals, so a cell value with more would be cut here and miss the
    // tight comparison in the table test.
    text += std::string(tags[i]) + " " + std::to_string(cell[i]) + "\n";
  }
  // The quotes keep a symbol with blanks, such as P 1 21/c 1, together as one CIF value. No
  // symmetry operations are written, so the group has to come from this symbol.
  text += "_symmetry_space_group_name_H-M '" + symbol + "'\n";
  // The values in the atom row follow the order of the tags above them: label, then x, y, z.
  text +=
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "C1 0.1 0.2 0.3\n";
  return text;
}

// One cell and symbol with the lattice expected from them.
struct Lattice_Row {
  std::string name;
  std::array<double, 6> cell;  // angstrom, degrees
  std::string symbol;
  Whole system_no;
  // The rows opened as triclinic expect primitive here even when the symbol is centred, as for I 1
  // 2/a 1.
  Whole bravais;
  // True where the group belongs to a higher system but the cell or setting does not fit that
  // system's form.
  bool as_triclinic;
};

class Structure_System : public ::testing::TestWithParam<Lattice_Row> {};

TEST_P(Structure_System, follows_the_space_group_and_the_setting) {
  const Lattice_Row& row = GetParam();
  Result<Crystal_Structure> structure = read_cif_text(one_atom_cif(row.cell, row.symbol));
  // Must stop the test on a failed read, because the next line dereferences the structure.
  ASSERT_TRUE(structure.ok()) << structure.error();
  const Structure_Lattice lattice = system_from_structure(*structure);
  EXPECT_EQ(lattice.system_no, row.system_no);
  EXPECT_EQ(lattice.bravais, row.bravais);
  EXPECT_EQ(lattice.as_triclinic, row.as_triclinic);
  for (std::size_t i = 0; i < 6; ++i) {
    // Lengths go in as angstrom and come out in nm, so 5.64 is expected as 0.564; angles stay in
    // degrees. The triclinic rows pass through the same check, which shows that falling back
    // changes none of the six constants.
    const double expected = i < 3 ? row.cell[i] / 10 : row.cell[i];
    EXPECT_TRUE(near(lattice.constants[i], expected, 1e-12)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Structure_System,
    ::testing::Values(Lattice_Row{"cubic_F",
                                  {5.64, 5.64, 5.64, 90, 90, 90},
                                  "F m -3 m",
                                  system_code::cubic,
                                  lattice_code::face_centred,
                                  false},
                      Lattice_Row{"cubic_I",
                                  {3.3, 3.3, 3.3, 90, 90, 90},
                                  "I m -3 m",
                                  system_code::cubic,
                                  lattice_code::body_centred,
                                  false},
                      Lattice_Row{"tetragonal_I",
                                  {3.3, 3.3, 5, 90, 90, 90},
                                  "I 4/m m m",
                                  system_code::square,
                                  lattice_code::body_centred,
                                  false},
                      Lattice_Row{"orthorhombic_A",
                                  {3, 4, 5, 90, 90, 90},
                                  "A m m 2",
                                  system_code::orthorhombic,
                                  lattice_code::a_face_centred,
                                  false},
                      Lattice_Row{"monoclinic_b",
                                  {5.15, 5.21, 5.32, 90, 99.23, 90},
                                  "P 1 21/c 1",
                                  system_code::monoclinic,
                                  lattice_code::primitive,
                                  false},
                      Lattice_Row{"monoclinic_C",
                                  {5, 6, 7, 90, 110, 90},
                                  "C 1 2/c 1",
                                  system_code::monoclinic,
                                  lattice_code::c_face_centred,
                                  false},
                      Lattice_Row{"hexagonal",
                                  {3.209, 3.209, 5.211, 90, 90, 120},
                                  "P 63/m m c",
                                  system_code::hexagonal,
                                  lattice_code::primitive,
                                  false},
                      // A trigonal P group has the hexagonal lattice.
                      Lattice_Row{"trigonal_P",
                                  {4.9, 4.9, 5.4, 90, 90, 120},
                                  "P 32 2 1",
                                  system_code::hexagonal,
                                  lattice_code::primitive,
                                  false},
                      Lattice_Row{"trigonal_R_hexagonal_axes",
                                  {4.7589, 4.7589, 12.991, 90, 90, 120},
                                  "R -3 c",
                                  system_code::trigonal,
                                  lattice_code::hexagonal_setting,
                                  false},
                      Lattice_Row{"trigonal_R_rhombohedral_axes",
                                  {5.128, 5.128, 5.128, 55.28, 55.28, 55.28},
                                  "R -3 c",
                                  system_code::trigonal,
                                  lattice_code::primitive,
                                  false},
                      // Settings the forms cannot hold open as triclinic with all six constants.
                      Lattice_Row{"monoclinic_unique_axis_c",
                                  {5, 6, 7, 90, 90, 105},
                                  "P 1 1 21/b",
                                  system_code::triclinic,
                                  lattice_code::primitive,
                                  true},
                      Lattice_Row{"monoclinic_I_centred",
                                  {5, 6, 7, 90, 100, 90},
                                  "I 1 2/a 1",
                                  system_code::triclinic,
                                  lattice_code::primitive,
                                  true},
                      Lattice_Row{"cubic_group_on_a_stretched_cell",
                                  {5, 5, 5.1, 90, 90, 90},
                                  "P m -3 m",
                                  system_code::triclinic,
                                  lattice_code::primitive,
                                  true},
                      Lattice_Row{"orthorhombic_group_with_a_tilted_cell",
                                  {3, 4, 5, 90, 91, 90},
                                  "P b c a",
                                  system_code::triclinic,
                                  lattice_code::primitive,
                                  true}),
    test::Row_Name{});

// Tied constants take their source, fixed angles their exact value, within the tolerances.
TEST(Structure_System, writes_the_cell_in_the_systems_form) {
  // The deviations are small enough to count as rounding: b is off by 0.00001 angstrom and the
  // angles by 0.001 degrees. Compare the table rows with c off by 0.1 angstrom or beta off by 1
  // degree, which must open as triclinic. The tolerances have to stay between these two.
  Result<Crystal_Structure> structure =
      read_cif_text(one_atom_cif({4.0, 4.00001, 6.0, 90.001, 89.999, 90}, "P 4/m m m"));
  ASSERT_TRUE(structure.ok()) << structure.error();
  const Structure_Lattice lattice = system_from_structure(*structure);
  EXPECT_EQ(lattice.system_no, system_code::square);
  // Compared exactly on purpose: b has to be a copy of a, not merely close to it.
  EXPECT_EQ(lattice.constants[1], lattice.constants[0]);
  // Alpha was read as 90.001 and beta as 89.999, so both sides of the right angle are covered.
  EXPECT_EQ(lattice.constants[3], 90.0);
  EXPECT_EQ(lattice.constants[4], 90.0);
}

// The absences of a setting opened as triclinic still come from its space group.
TEST(Structure_System, keeps_the_group_of_a_setting_opened_as_triclinic) {
  // Same cell and symbol as the monoclinic_unique_axis_c row, which expects the triclinic
  // fallback; here the structure itself is examined.
  Result<Crystal_Structure> structure =
      read_cif_text(one_atom_cif({5, 6, 7, 90, 90, 105}, "P 1 1 21/b"));
  ASSERT_TRUE(structure.ok()) << structure.error();
  // P 1 1 21/b is number 14, P 21/c, set with c as its unique axis; the number does not depend on
  // the setting.
  EXPECT_EQ(structure->space_group.number, 14);
  // The atom at 0.1, 0.2, 0.3 lies on no symmetry element, so the group's four operations give
  // four distinct atoms: itself, (0.9, 0.8, 0.7), (0.9, 0.3, 0.8) and (0.1, 0.7, 0.2). Moving it
  // onto an inversion centre would lower the count.
  EXPECT_EQ(structure->atoms.size(), 4u);
}

}  // namespace
}  // namespace orlenta
