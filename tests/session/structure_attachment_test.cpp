#include "session/structure_attachment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "approx.h"
#include "base/number_text.h"
#include "crystal/crystal_catalogue.h"
#include "session/state_request.h"
#include "structure_fixtures.h"
#include "structure_request.h"
#include "structure_state.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::near;

// Opening silicon writes the cubic face-centred codes and a = 0.5431 nm with its copy; the
// angles the cubic system fixes are stored as whole degrees, as an accepted RUN stores them.
TEST(Structure_Attachment, AttachWritesCodesCellAndCopies) {
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, test::load_structure("si.cif"));
  EXPECT_EQ(state.System_No, system_code::cubic);
  EXPECT_EQ(state.bravais, lattice_code::face_centred);
  for (const Number* length : {&state.a, &state.b, &state.c}) {
    EXPECT_FALSE(length->is_whole());
    EXPECT_TRUE(near(length->value(), 0.5431, 1e-12));
  }
  EXPECT_EQ(state.alpha, Number::whole(90));
  EXPECT_EQ(state.gamma, Number::whole(90));
  ASSERT_TRUE(state.a_last.has_value());
  EXPECT_EQ(*state.a_last, state.a);
  EXPECT_EQ(state.beta_last, Number::whole(90));
  EXPECT_EQ(structure_for(attachment, state), &*attachment.structure);
  EXPECT_EQ(structure_summary(*attachment.structure), "Silicon, Si, F d -3 m:1 (227)");
}

// The tests' request of a structure is the request of the form that opened it.
TEST(Structure_Attachment, FormRecordAsksForTheRequestOfTheStructure) {
  for (const char* file : {"si.cif", "mg.cif", "corundum.cif", "baddeleyite.cif"}) {
    const Crystal_Structure structure = test::load_structure(file);
    EXPECT_EQ(request_from_state(test::state_for(structure, {1, 1, 0}, 4)),
              test::request_for(structure, {1, 1, 0}, 4))
        << file;
  }
}

// The form shows the constants with the digits the file gave them: 6.8 angstroms as 0.68 nm,
// not 0.6799999999999999.
TEST(Structure_Attachment, FormShowsTheDigitsOfTheFile) {
  Result<Crystal_Structure> read = read_cif_text(
      "data_x\n_cell_length_a 6.8\n_cell_length_b 6.8\n_cell_length_c 12.991(3)\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_symmetry_space_group_name_H-M 'P 4/m m m'\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "Fe1 0 0 0\n");
  ASSERT_TRUE(read.ok()) << read.error();
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, std::move(read).value());
  EXPECT_EQ(field_text(state.a), "0.68");
  EXPECT_EQ(field_text(state.b), "0.68");
  EXPECT_EQ(field_text(state.c), "1.2991");
  EXPECT_EQ(field_text(state.a_last), "0.68");
  EXPECT_EQ(header_text(state.c), "1.2991");
  // The file names no structure: its formula names it, once.
  EXPECT_EQ(structure_summary(*attachment.structure), "Fe, P 4/m m m (123)");
}

struct Change_Case {
  const char* name;
  Whole system_no;
  Whole bravais;
  const char* reason;  // empty: still attached
};

class Structure_Codes : public ::testing::TestWithParam<Change_Case> {};

TEST_P(Structure_Codes, DetachWhenTheCodesChange) {
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, test::load_structure("si.cif"));
  state.System_No = GetParam().system_no;
  state.bravais = GetParam().bravais;
  // The pass never computes with a structure whose codes are gone, even before an OK follows.
  const bool kept = std::string(GetParam().reason).empty();
  EXPECT_EQ(structure_for(attachment, state) != nullptr, kept);
  follow_codes(attachment, state);
  EXPECT_EQ(attachment.structure.has_value(), kept);
  EXPECT_EQ(attachment.detached_because, GetParam().reason);
  EXPECT_EQ(structure_for(attachment, state) != nullptr, kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Structure_Codes,
    ::testing::Values(Change_Case{"Unchanged", system_code::cubic, lattice_code::face_centred, ""},
                      Change_Case{"SystemChanged", system_code::square, lattice_code::face_centred,
                                  "lattice system changed"},
                      Change_Case{"LatticeChanged", system_code::cubic, lattice_code::primitive,
                                  "lattice changed"}),
    test::Row_Name());

TEST(Structure_Attachment, NothingAttachedGivesNoStructure) {
  Structure_Attachment attachment;
  const Parameter_State state;
  follow_codes(attachment, state);
  EXPECT_EQ(structure_for(attachment, state), nullptr);
  EXPECT_TRUE(attachment.detached_because.empty());
}

}  // namespace
}  // namespace orlenta
