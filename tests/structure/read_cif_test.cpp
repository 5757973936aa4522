/*
 * Feeds CIF text and files to the reader and checks both answers it can give: a structure in the
 * program's own units, or a refusal whose message names the cause and often the line. Files from
 * the fixture folder cover the ways real sources state a space group, while short texts put
 * together from exchangeable parts isolate one fault or one warning at a time. At the end, valid
 * files are damaged at random, and what is still accepted is passed on to the structure factors
 * and to system_from_structure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "approx.h"
#include "structure/read_cif.h"
#include "structure/structure_factor.h"
#include "structure/system_from_structure.h"
#include "structure_fixtures.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::near;

// Binary mode keeps the line ends as they are on disk, so the damage test starts from the file's
// own bytes.
std::string file_text(const std::string& file) {
  std::ifstream in(test::structure_data(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Fixture_Row {
  std::string name;
  std::string file;
  std::string structure_name;
  std::string formula;
  std::string symbol;
  int number;
  // Rows of the atom loop, before symmetry is applied; atoms counts the whole cell after it.
  // Corundum lists 2 sites, which become 12 Al + 18 O = 30 atoms.
  std::size_t sites;
  std::size_t atoms;
};

class Fixture_Reading : public ::testing::TestWithParam<Fixture_Row> {};

TEST_P(Fixture_Reading, gives_the_structure_the_file_describes) {
  const Fixture_Row& row = GetParam();
  const Crystal_Structure s = test::load_structure(row.file);
  EXPECT_EQ(s.name, row.structure_name);
  EXPECT_EQ(s.formula, row.formula);
  EXPECT_EQ(s.space_group.symbol, row.symbol);
  EXPECT_EQ(s.space_group.number, row.number);
  // A Hall symbol must be there however the file stated its group: by Hermann-Mauguin symbol, by
  // operations or by the Hall symbol itself.
  EXPECT_FALSE(s.space_group.hall.empty());
  EXPECT_EQ(s.sites.size(), row.sites);
  EXPECT_EQ(s.atoms.size(), row.atoms);
}

// The atom counts catch images that were lost or doubled. Gypsum has 12 atoms in its formula, four
// times in the cell: 48. In the file that lists its operations twice, Cl2 Cu O2 has to come out
// twice, 10 atoms; counting the repeated operations as new ones would give 20.
INSTANTIATE_TEST_SUITE_P(
    Files, Fixture_Reading,
    ::testing::Values(
        // Hermann-Mauguin symbol only, B_iso, the formula the file gives.
        Fixture_Row{"rock_salt", "nacl.cif", "Halite", "Cl Na", "F m -3 m", 225, 2, 8},
        // CIF 2.0, origin choice in the symbol, the formula built from the cell.
        Fixture_Row{"silicon", "si.cif", "Silicon", "Si", "F d -3 m:1", 227, 1, 8},
        // Symmetry operations listed; 1/3 rounded to six digits is still the special position.
        Fixture_Row{"magnesium", "mg.cif", "Magnesium", "Mg", "P 63/m m c", 194, 1, 2},
        // R symbol on a hexagonal cell: the hexagonal setting.
        Fixture_Row{"corundum", "corundum.cif", "Corundum", "Al2 O3", "R -3 c:H", 167, 2, 30},
        // Hall symbol only.
        Fixture_Row{"rutile", "rutile.cif", "Rutile", "O2 Ti", "P 42/m n m", 136, 2, 6},
        // Second block of two; symmetry loop in the old tags.
        Fixture_Row{"baddeleyite", "baddeleyite.cif", "Baddeleyite", "O2 Zr", "P 1 21/c 1", 14, 3,
                    12},
        // A database export: decimal translations, ions, B_iso with su.
        Fixture_Row{"zirconia_export", "icsd_zirconia.cif", "Zirconium oxide", "O2 Zr1",
                    "P 1 21/c 1", 14, 3, 12},
        // A mineral-database file: no type symbols, water labelled Wat and Hw.
        Fixture_Row{"gypsum", "amcsd_gypsum.cif", "Gypsum", "Ca S O6 H4", "C 1 2/c 1", 15, 7, 48},
        // The four operations of the group listed twice.
        Fixture_Row{"operations_twice", "repeated_operations.cif", "test compound", "Cl2 Cu O2",
                    "P 1 2/c 1", 13, 3, 10}),
    test::Row_Name{});

TEST(Read_Cif, converts_to_nanometres_and_mean_square_displacements) {
  const Crystal_Structure salt = test::load_structure("nacl.cif");
  // 5.64 angstrom in the file; lengths are divided by 10, and mean square displacements therefore
  // by 100.
  EXPECT_TRUE(near(salt.cell.a, 0.564));
  EXPECT_TRUE(near(salt.cell.gamma, 90));
  const double eight_pi_squared = 8 * std::numbers::pi * std::numbers::pi;
  // The file gives B, and U = B / (8 pi^2): 1.60 / 78.957 = 0.02026 angstrom^2, or 2.026e-4 nm^2.
  EXPECT_TRUE(near(salt.sites[0].displacement.u_iso, 1.60 / eight_pi_squared / 100, 1e-12));
  EXPECT_EQ(salt.sites[0].element, "Na");
  EXPECT_EQ(salt.sites[0].charge, 1);
  EXPECT_EQ(salt.sites[1].charge, -1);

  const Crystal_Structure zro2 = test::load_structure("baddeleyite.cif");
  const Displacement& zr = zro2.sites[0].displacement;
  EXPECT_TRUE(zr.anisotropic);
  // The order is 11 22 33 12 13 23, so the last entry is U_23, which may be negative as an
  // off-diagonal term.
  EXPECT_TRUE(near(zr.u_aniso[0], 0.0040 / 100, 1e-12));
  EXPECT_TRUE(near(zr.u_aniso[5], -0.0006 / 100, 1e-12));
  EXPECT_FALSE(zro2.sites[1].displacement.anisotropic);
}

// Labels without type symbols give the element a crystallographer reads in them; the ions of a
// database export keep their charge.
TEST(Read_Cif, takes_elements_from_labels_and_type_symbols) {
  const Crystal_Structure gypsum = test::load_structure("amcsd_gypsum.cif");
  std::vector<std::string> elements;
  for (const Structure_Site& site : gypsum.sites) {
    elements.push_back(site.element);
  }
  // Sites keep the order of the file, so the tests can address them by position, as sites[4]
  // below.
  EXPECT_EQ(elements, (std::vector<std::string>{"Ca", "S", "O", "O", "O", "H", "H"}));
  EXPECT_TRUE(gypsum.sites[4].displacement.anisotropic);
  EXPECT_TRUE(gypsum.warnings.empty());

  const Crystal_Structure zirconia = test::load_structure("icsd_zirconia.cif");
  EXPECT_EQ(zirconia.sites[0].charge, 4);
  EXPECT_EQ(zirconia.sites[1].charge, -2);
  const double eight_pi_squared = 8 * std::numbers::pi * std::numbers::pi;
  EXPECT_TRUE(near(zirconia.sites[0].displacement.u_iso, 0.39 / eight_pi_squared / 100, 1e-12));
}

TEST(Read_Cif, chooses_the_block_by_name) {
  const std::string path = test::structure_data("baddeleyite.cif");
  // Block names match without regard to case: the message further down lists this block in lower
  // case.
  Result<Crystal_Structure> named = read_cif_file(path, "BADDELEYITE");
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named->space_group.number, 14);

  // A block asked for by name is the one read. This one holds no cell, and the reader must say so
  // instead of turning to the other block, which does.
  Result<Crystal_Structure> publication = read_cif_file(path, "publication");
  ASSERT_FALSE(publication.ok());
  EXPECT_NE(publication.error().find("no cell"), std::string::npos) << publication.error();

  Result<Crystal_Structure> missing = read_cif_file(path, "quartz");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "no data block named 'quartz' (the file has publication, baddeleyite)");
}

// A minimal cubic structure with replaceable parts.
std::string cif_with(const std::string& cell, const std::string& group, const std::string& atoms) {
  return "data_test\n" + cell + group + atoms;
}
const std::string good_cell =
    "_cell_length_a 4.0\n_cell_length_b 4.0\n_cell_length_c 4.0\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string good_group = "_symmetry_space_group_name_H-M 'P m -3 m'\n";
// Gives neither occupancy nor displacement; the warning rows that use it expect the defaults 1 and
// 0.
const std::string good_atoms =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Cu1 0 0 0\n";

// A structure's name from a text field is its first line; without a name, the formula.
TEST(Read_Cif, names_the_structure_from_a_text_field_or_its_formula) {
  const std::string cell_group_atoms = good_cell + good_group + good_atoms;
  // Leading blanks are dropped, and the second line of the field does not reach the name.
  Result<Crystal_Structure> text_field = read_cif_text(
      "data_x\n_chemical_name_mineral\n;\n  Native copper\n  (cubic)\n;\n" + cell_group_atoms);
  ASSERT_TRUE(text_field.ok()) << text_field.error();
  EXPECT_EQ(text_field->name, "Native copper");

  // A question mark is CIF's sign for an unknown value. It must count as no name both as a plain
  // value and inside a text field, after which the formula, Cu for the one atom at the origin,
  // steps in.
  Result<Crystal_Structure> unnamed = read_cif_text(
      "data_x\n_chemical_name_common ?\n_chemical_name_systematic\n;\n?\n;\n" + cell_group_atoms);
  ASSERT_TRUE(unnamed.ok()) << unnamed.error();
  EXPECT_EQ(unnamed->name, "Cu");
}

struct Warned_Row {
  std::string name;
  std::string text;
  // A part is enough, since the full warning may also carry the line or the site.
  std::string warning;  // a part of the one warning
  int number;
  double occupancy;
  double u_iso;  // nm^2
};

class Accepted_File : public ::testing::TestWithParam<Warned_Row> {};

TEST_P(Accepted_File, is_read_with_a_warning) {
  const Warned_Row& row = GetParam();
  Result<Crystal_Structure> read = read_cif_text(row.text);
  ASSERT_TRUE(read.ok()) << read.error();
  // Fatal, because warnings[0] is read next. The exact count also catches a correction that is
  // reported twice, or a second complaint about a part of the file meant to be valid.
  ASSERT_EQ(read->warnings.size(), 1u);
  EXPECT_NE(read->warnings[0].find(row.warning), std::string::npos) << read->warnings[0];
  EXPECT_EQ(read->space_group.number, row.number);
  // Compared without tolerance: a value taken as 1 or 0 must be exactly that, not the file's
  // number brought close to it.
  EXPECT_EQ(read->sites[0].occupancy, row.occupancy);
  EXPECT_EQ(read->sites[0].displacement.u_iso, row.u_iso);
}

// The tags end here and values are expected next, in this order, so a row has to supply six of
// them: label, x, y, z, occupancy, U_iso.
const std::string site_columns =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n";

// The minimal structure with one site row of label, x, y, z, occupancy and U_iso, and what
// follows it.
std::string one_site(const std::string& row) {
  return cif_with(good_cell, good_group, site_columns + row);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Accepted_File,
    ::testing::Values(
        // Two of the four operations of the group the file names: the named group.
        Warned_Row{"symmetry_loop_a_subset",
                   cif_with(good_cell,
                            "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
                            "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n",
                            good_atoms),
                   "gives 2 of the 4 operations", 14, 1.0, 0.0},
        // A translation that is no multiple of 1/24: the file's symbol gives the group.
        Warned_Row{
            "unreadable_operation",
            cif_with(good_cell, good_group + "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z+0.3\n",
                     good_atoms),
            "the group is the one of _symmetry_space_group_name_H-M 'P m -3 m'", 221, 1.0, 0.0},
        Warned_Row{"occupancy_within_its_su_of_1", one_site("Cu1 0 0 0 1.02(3) 0.01\n"),
                   "occupancy 1.02 taken as 1", 221, 1.0, 0.0001},
        Warned_Row{"negative_u_within_its_su_of_0", one_site("Cu1 0 0 0 0.5 -0.002(3)\n"),
                   "negative displacement taken as 0", 221, 0.5, 0.0}),
    test::Row_Name{});

struct Broken_Row {
  std::string name;
  std::string text;
  std::string reason;  // the whole reason, or a part of it
};

class Broken_File : public ::testing::TestWithParam<Broken_Row> {};

TEST_P(Broken_File, is_refused_with_its_reason) {
  const Broken_Row& row = GetParam();
  Result<Crystal_Structure> read = read_cif_text(row.text);
  // Fatal, because a file accepted by mistake has no error to look into below.
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find(row.reason), std::string::npos) << read.error();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Broken_File,
    ::testing::Values(
        Broken_Row{"empty", "", "not a CIF: no data block"},
        Broken_Row{"prose", "This is a letter,\nnot a crystal.\n", "line 1: expected block"},
        Broken_Row{"binary", std::string("data_x\n\0\x01\x02", 10), "binary data"},
        Broken_Row{"no_cell", cif_with("", good_group, good_atoms),
                   "no cell: _cell_length_a is not given"},
        Broken_Row{"length_not_a_number",
                   cif_with("_cell_length_a four\n_cell_length_b 4\n_cell_length_c 4\n", good_group,
                            good_atoms),
                   "line 2: _cell_length_a 'four' is not a usable length"},
        Broken_Row{"angle_out_of_range",
                   cif_with("_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                            "_cell_angle_gamma 900\n",
                            good_group, good_atoms),
                   "_cell_angle_gamma '900' is not a usable angle"},
        Broken_Row{"angles_form_no_cell",
                   cif_with("_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                            "_cell_angle_alpha 150\n_cell_angle_beta 150\n_cell_angle_gamma 150\n",
                            good_group, good_atoms),
                   "line 5: the cell angles form no cell"},
        Broken_Row{"no_atoms", cif_with(good_cell, good_group, ""), "no atoms"},
        Broken_Row{"coordinates_unknown",
                   cif_with(good_cell, good_group,
                            "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                            "_atom_site_fract_z\nCu1 ? 0 0\n"),
                   "line 9: atom site 'Cu1' has no fractional coordinates"},
        Broken_Row{"unknown_element",
                   cif_with(good_cell, good_group,
                            "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "Q1 Qq 0 0 0\n"),
                   "atom site 'Q1': unknown element 'Qq'"},
        Broken_Row{"no_space_group", cif_with(good_cell, "", good_atoms), "no space group"},
        Broken_Row{"unknown_space_group",
                   cif_with(good_cell, "_symmetry_space_group_name_H-M 'P 7 7'\n", good_atoms),
                   "line 8: unknown space group 'P 7 7'"},
        Broken_Row{"unknown_hall",
                   cif_with(good_cell, "_space_group_name_Hall 'Q 9'\n", good_atoms),
                   "line 8: unknown Hall symbol 'Q 9'"},
        Broken_Row{"bad_operation",
                   cif_with(good_cell, "loop_\n_space_group_symop_operation_xyz\nx,y,z\nx,y,q\n",
                            good_atoms),
                   "line 8: bad symmetry operations"},
        Broken_Row{"unterminated_string", "data_x\n_cell_length_a 4\n_chemical_name_common 'salt\n",
                   "line 3: unterminated"},
        Broken_Row{"ragged_loop",
                   cif_with(good_cell, good_group,
                            "loop_\n_atom_site_label\n_atom_site_fract_x\nCu1 0 0\n"),
                   "line 9: Wrong number of values in the loop"},
        Broken_Row{"tag_without_value", "data_x\n_cell_length_a\n_cell_length_b 4\n", "line 2"},
        // A screw subscript on a rotation without an axis, which gemmi's expansion would write
        // outside its operation for.
        Broken_Row{"hall_subscript_without_axis",
                   cif_with(good_cell, "_symmetry_space_group_name_Hall 'P 2 2 12'\n", good_atoms),
                   "line 8: unknown Hall symbol 'P 2 2 12': matrix symbol '12'"},
        Broken_Row{"operations_without_end",
                   cif_with(good_cell,
                            "loop_\n_space_group_symop_operation_xyz\nx,y,z\nx+1/24,y,z\n"
                            "x,y+1/24,z\nx,y,z+1/24\n",
                            good_atoms),
                   "line 8: the symmetry operations generate more than 192 operations"},
        Broken_Row{"label_without_element", one_site("M1 0 0 0 1 0.01\n"),
                   "atom site 'M1': the label names no element"},
        Broken_Row{"coordinate_inapplicable", one_site("Cu1 0 . 0 1 0.01\n"),
                   "atom site 'Cu1' has no fractional coordinates"},
        Broken_Row{"occupancy_above_1", one_site("Cu1 0 0 0 1.5 0.01\n"),
                   "atom site 'Cu1' has an occupancy of 1.5, above 1"},
        Broken_Row{"occupancy_huge", one_site("Cu1 0 0 0 1e300 0.01\n"), "above 1"},
        Broken_Row{"occupancy_not_a_number", one_site("Cu1 0 0 0 nan 0.01\n"),
                   "atom site 'Cu1' has an occupancy that is not a number"},
        Broken_Row{"occupancy_negative", one_site("Cu1 0 0 0 -0.2 0.01\n"), "negative occupancy"},
        Broken_Row{"u_negative", one_site("Cu1 0 0 0 1 -0.02(1)\n"),
                   "atom site 'Cu1' has a negative displacement U = -0.02"},
        Broken_Row{"aniso_not_positive_definite",
                   one_site("Cu1 0 0 0 1 0.01\nloop_\n_atom_site_aniso_label\n"
                            "_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n"
                            "_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
                            "Cu1 0.01 0.01 0.01 0.02 0 0\n"),
                   "atom site 'Cu1' has anisotropic displacements (U) that are not positive "
                   "definite"},
        Broken_Row{"aniso_not_a_number",
                   one_site("Cu1 0 0 0 1 0.01\nloop_\n_atom_site_aniso_label\n"
                            "_atom_site_aniso_B_11\n_atom_site_aniso_B_22\n"
                            "_atom_site_aniso_B_33\nCu1 0.5 0.5 big\n"),
                   "anisotropic displacement that is not a number"}),
    test::Row_Name{});

// 530 general sites of F m -3 m are 101760 atoms: refused at once, with the counts.
TEST(Read_Cif, refuses_a_cell_of_too_many_atoms) {
  std::string text =
      "data_x\n_cell_length_a 40\n_cell_length_b 40\n_cell_length_c 40\n"
      "_symmetry_space_group_name_H-M 'F m -3 m'\n" +
      site_columns;
  constexpr int sites = 530;
  for (int s = 0; s < sites; ++s) {
    // x, 2x and 3x are unequal and not zero, which keeps the sites off the mirror planes and axes
    // through the origin.
    const double x = 0.011 + 0.0003 * s;
    text += 'C';
    // std::to_string writes six decimals, so the step of 0.0003 survives and no two sites
    // coincide. The label is C with a number, which names carbon, as there is no type symbol
    // column.
    text += std::to_string(s) + " " + std::to_string(x) + " " + std::to_string(2 * x) + " " +
            std::to_string(3 * x) + " 1 0.01\n";
  }
  Result<Crystal_Structure> read = read_cif_text(text);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("the cell holds more than 100000 atoms (530 sites, 192 symmetry "
                              "operations)"),
            std::string::npos)
      << read.error();
}

TEST(Read_Cif, refuses_a_huge_file_before_reading_it) {
  // The stream written below lives in a block of its own, so it is closed before the file is
  // resized. One byte over max_cif_bytes is the smallest size that must be refused.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "orlenta_structure_huge.cif";
  { std::ofstream(path) << "data_x\n"; }
  // A sparse file: the size is there, the disk blocks are not.
  std::filesystem::resize_file(path, max_cif_bytes + 1);
  Result<Crystal_Structure> read = read_cif_file(path.string());
  // Removed before the assertions, since a fatal one would return and leave the file behind.
  std::filesystem::remove(path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "the file is larger than 100 MB");
}

TEST(Read_Cif, names_a_file_it_cannot_open) {
  // Opening fails here, which has to come back as a reason and not as an empty text, refused for
  // having no data block.
  Result<Crystal_Structure> read = read_cif_file(test::structure_data("absent.cif"));
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("cannot open the file"), std::string::npos) << read.error();
}

// Random damage to valid files: every outcome is a structure or a reason, never a crash, and a
// structure that is read can be used.
TEST(Read_Cif, survives_random_damage) {
  // Symmetry written as fractions, as decimals and as a Hall symbol; aniso U; labels alone.
  const std::array<std::string, 5> originals{
      file_text("baddeleyite.cif"), file_text("mg.cif"), file_text("icsd_zirconia.cif"),
      file_text("rutile.cif"), file_text("amcsd_gypsum.cif")};
  const std::string specials = "'\";_#$[] \n\t?.-+/,0123456789xyzXYZ()PFIabcnuvwd*";
  const std::array<std::string, 6> words{
      "loop_", "data_", "save_", "_cell_length_a ", "_atom_site_fract_x", "stop_"};
  // The fixed seed makes a failing trial come back on the next run of the same build.
  std::mt19937 random(20240611);
  constexpr int mutations = 1500;
  int read = 0;
  for (int trial = 0; trial < mutations; ++trial) {
    // The originals take turns, so 1500 trials give 300 to each of the five. Damage starts from a
    // fresh copy and does not build up over the trials.
    std::string text = originals[static_cast<std::size_t>(trial) % originals.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    // An erase can leave nothing of a short text, and the remainder by text.size() below would
    // then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 5) {
        case 0:
          text[at] = specials[random() % specials.size()];
          break;
        case 1:
          // Takes 1 to 40 characters; near the end of the text, erase stops at the last one.
          text.erase(at, 1 + random() % 40);
          break;
        case 2:
          text.insert(at, words[random() % words.size()]);
          break;
        case 3:
          // substr makes a copy first, so text can be inserted into itself. Repeating up to 79
          // characters is how doubled tags, rows and loop headers arise.
          text.insert(at, text.substr(random() % text.size(), random() % 80));
          break;
        default:
          // Any of the 256 byte values, including NUL and bytes outside ASCII, where the first
          // case stays with characters that have a meaning in CIF.
          text[at] = static_cast<char>(random() % 256);
          break;
      }
    }
    Result<Crystal_Structure> structure = read_cif_text(text);
    if (!structure.ok()) {
      // A refusal without a reason counts as a failure too.
      EXPECT_FALSE(structure.error().empty());
      continue;
    }
    ++read;
    const Structure_Factor_Model model = make_structure_factor_model(*structure);
    const std::complex<double> f = model(1, 2, 3);
    // Fails when the real part is NaN for a cell of positive length, as a bad coordinate,
    // occupancy or displacement that slipped through would cause.
    EXPECT_FALSE(std::isnan(f.real()) && structure->cell.a > 0);
    // The result is dropped: the call has to return for whatever structure the reader accepted.
    system_from_structure(*structure);
  }
  // Many damaged files still describe a structure; the loop is not all refusals.
  EXPECT_GT(read, mutations / 20);
}

}  // namespace
}  // namespace orlenta
