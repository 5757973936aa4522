/*
 * Checks the lookups from system and lattice codes to their names, and set_names, which writes
 * both names into a Parameter_State from its two codes. The lookups return an optional, so the
 * tables list untabled codes with nullopt beside the valid ones. In set_names the two codes act
 * independently, and a code without a name leaves the earlier name standing.
 */
#include "session/name_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace orlenta {
namespace {

struct Code_Name {
  Whole code;
  std::optional<std::string_view> name;
};

TEST(System_Name, NamesEveryTabledCodeAndNothingElse) {
  const Code_Name rows[] = {
      {1, "Triclinic"},  {2, "Monoclinic"},  {3, "Orthorhombic"}, {4, "Square"},
      {5, "Trigonal"},   {6, "Hexagonal"},   {7, "Cubic"},        {0, std::nullopt},
      {8, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(system_name(row.code), row.name) << "code " << row.code;
  }
}

TEST(Lattice_Name, NamesEveryTabledCodeAndNothingElse) {
  // Code 7 is a gap between two valid codes, so a plain range check would not pass.
  const Code_Name rows[] = {
      {1, "Primitive"},         {2, "Body Centered"},   {3, "A-Face Centered"},
      {4, "B-Face Centered"},   {5, "C-Face Centered"}, {6, "Face Centered"},
      {8, "Hexagonal-Setting"}, {7, std::nullopt},      {0, std::nullopt},
      {9, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(lattice_name(row.code), row.name) << "code " << row.code;
  }
}

TEST(Set_Names, SetsBothNamesFromTheCodes) {
  Parameter_State state;
  state.System_No = system_code::trigonal;
  state.bravais = lattice_code::hexagonal_setting;
  set_names(state);
  EXPECT_EQ(state.Crystal_System, "Trigonal");
  EXPECT_EQ(state.Bravais_Lattice, "Hexagonal-Setting");
}

TEST(Set_Names, AnUntabledCodeLeavesOnlyItsOwnName) {
  Parameter_State state;
  state.System_No = system_code::cubic;
  state.bravais = lattice_code::face_centred;
  set_names(state);

  // The state is carried on from the call above: "Cubic" can survive only because code 9 writes
  // nothing.
  state.System_No = 9;
  state.bravais = lattice_code::body_centred;
  set_names(state);
  EXPECT_EQ(state.Crystal_System, "Cubic");
  EXPECT_EQ(state.Bravais_Lattice, "Body Centered");

  state.System_No = system_code::monoclinic;
  state.bravais = 7;
  set_names(state);
  EXPECT_EQ(state.Crystal_System, "Monoclinic");
  EXPECT_EQ(state.Bravais_Lattice, "Body Centered");
}

}  // namespace
}  // namespace orlenta
