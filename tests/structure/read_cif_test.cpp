#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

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
  EXPECT_FALSE(s.space_group.hall.empty());
  EXPECT_EQ(s.sites.size(), row.sites);
  EXPECT_EQ(s.atoms.size(), row.atoms);
}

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
                    12}),
    test::Row_Name{});

TEST(Read_Cif, converts_to_nanometres_and_mean_square_displacements) {
  const Crystal_Structure salt = test::load_structure("nacl.cif");
  EXPECT_TRUE(near(salt.cell.a, 0.564));
  EXPECT_TRUE(near(salt.cell.gamma, 90));
  const double eight_pi_squared = 8 * std::numbers::pi * std::numbers::pi;
  EXPECT_TRUE(near(salt.sites[0].displacement.u_iso, 1.60 / eight_pi_squared / 100, 1e-12));
  EXPECT_EQ(salt.sites[0].element, "Na");
  EXPECT_EQ(salt.sites[0].charge, 1);
  EXPECT_EQ(salt.sites[1].charge, -1);

  const Crystal_Structure zro2 = test::load_structure("baddeleyite.cif");
  const Displacement& zr = zro2.sites[0].displacement;
  EXPECT_TRUE(zr.anisotropic);
  EXPECT_TRUE(near(zr.u_aniso[0], 0.0040 / 100, 1e-12));
  EXPECT_TRUE(near(zr.u_aniso[5], -0.0006 / 100, 1e-12));
  EXPECT_FALSE(zro2.sites[1].displacement.anisotropic);
}

TEST(Read_Cif, chooses_the_block_by_name) {
  const std::string path = test::structure_data("baddeleyite.cif");
  Result<Crystal_Structure> named = read_cif_file(path, "BADDELEYITE");
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named->space_group.number, 14);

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
const std::string good_atoms =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Cu1 0 0 0\n";

struct Broken_Row {
  std::string name;
  std::string text;
  std::string reason;  // the whole reason, or a part of it
};

class Broken_File : public ::testing::TestWithParam<Broken_Row> {};

TEST_P(Broken_File, is_refused_with_its_reason) {
  const Broken_Row& row = GetParam();
  Result<Crystal_Structure> read = read_cif_text(row.text);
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
        Broken_Row{"tag_without_value", "data_x\n_cell_length_a\n_cell_length_b 4\n", "line 2"}),
    test::Row_Name{});

TEST(Read_Cif, refuses_a_huge_file_before_reading_it) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "orlenta_structure_huge.cif";
  { std::ofstream(path) << "data_x\n"; }
  // A sparse file: the size is there, the disk blocks are not.
  std::filesystem::resize_file(path, max_cif_bytes + 1);
  Result<Crystal_Structure> read = read_cif_file(path.string());
  std::filesystem::remove(path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "the file is larger than 100 MB");
}

TEST(Read_Cif, names_a_file_it_cannot_open) {
  Result<Crystal_Structure> read = read_cif_file(test::structure_data("absent.cif"));
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("cannot open the file"), std::string::npos) << read.error();
}

// Random damage to valid files: every outcome is a structure or a reason, never a crash, and a
// structure that is read can be used.
TEST(Read_Cif, survives_random_damage) {
  const std::array<std::string, 2> originals{file_text("baddeleyite.cif"), file_text("mg.cif")};
  const std::string specials = "'\";_#$[] \n\t?.-+/,0123456789xyzXYZ()";
  const std::array<std::string, 6> words{
      "loop_", "data_", "save_", "_cell_length_a ", "_atom_site_fract_x", "stop_"};
  std::mt19937 random(20240611);
  constexpr int mutations = 1500;
  int read = 0;
  for (int trial = 0; trial < mutations; ++trial) {
    std::string text = originals[static_cast<std::size_t>(trial) % originals.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 5) {
        case 0:
          text[at] = specials[random() % specials.size()];
          break;
        case 1:
          text.erase(at, 1 + random() % 40);
          break;
        case 2:
          text.insert(at, words[random() % words.size()]);
          break;
        case 3:
          text.insert(at, text.substr(random() % text.size(), random() % 80));
          break;
        default:
          text[at] = static_cast<char>(random() % 256);
          break;
      }
    }
    Result<Crystal_Structure> structure = read_cif_text(text);
    if (!structure.ok()) {
      EXPECT_FALSE(structure.error().empty());
      continue;
    }
    ++read;
    const Structure_Factor_Model model = make_structure_factor_model(*structure);
    const std::complex<double> f = model(1, 2, 3);
    EXPECT_FALSE(std::isnan(f.real()) && structure->cell.a > 0);
    system_from_structure(*structure);
  }
  // Many damaged files still describe a structure; the loop is not all refusals.
  EXPECT_GT(read, mutations / 20);
}

}  // namespace
}  // namespace orlenta
