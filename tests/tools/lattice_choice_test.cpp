/*
 * Checks how typed text becomes a crystal system or lattice code, and which lattices each system
 * offers. Tables of input and expected code drive the two parsers, with an empty optional standing
 * for text that must be refused. The later tests cover the offered lists and the texts that
 * describe the choices, which use the same codes as the parsers.
 */
#include "tools/lattice_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orlenta {
namespace {

struct System_Case {
  const char* text;
  std::optional<Whole> code;
};

TEST(Lattice_Choice, SystemsByCodeOrNameInAnyCase) {
  // Surrounding blanks and letter case do not matter, and two names share code 4. The codes 0 and
  // 8 lie just outside the range, and "rhombohedral" is refused as a system.
  const System_Case cases[] = {
      {"1", 1},
      {"7", 7},
      {" 4 ", 4},
      {"0", std::nullopt},
      {"8", std::nullopt},
      {"triclinic", 1},
      {"MONOCLINIC", 2},
      {"Orthorhombic", 3},
      {"square", 4},
      {"tetragonal", 4},
      {"Trigonal", 5},
      {"hexagonal", 6},
      {"cUbIc", 7},
      {"cube", std::nullopt},
      {"", std::nullopt},
      {"rhombohedral", std::nullopt},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(parse_system(row.text), row.code) << row.text;
  }
}

// The flag defaults to false, so only the "r" row has to set it.
struct Lattice_Case {
  const char* text;
  std::optional<Whole> code;
  bool rhombohedral = false;
};

TEST(Lattice_Choice, LatticesByCodeLetterOrName) {
  // Code 7 is a gap between 6 and 8. "r" and "p" both give code 1, so only the flag tells them
  // apart. Blank, hyphen and underscore are interchangeable in names.
  const Lattice_Case cases[] = {
      {"1", 1},
      {"6", 6},
      {"8", 8},
      {"7", std::nullopt},
      {"0", std::nullopt},
      {"p", 1},
      {"I", 2},
      {"a", 3},
      {"B", 4},
      {"c", 5},
      {"F", 6},
      {"r", 1, true},
      {"H", 8},
      {"Q", std::nullopt},
      {"primitive", 1},
      {"Body Centered", 2},
      {"body-centered", 2},
      {"A-Face Centered", 3},
      {"c_face_centered", 5},
      {"FACE CENTERED", 6},
      {"hexagonal-setting", 8},
      {"Hexagonal Setting", 8},
      {"face centred", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) {
    const auto choice = parse_lattice(row.text);
    // Stops the test on a mismatch, so that row.code surely holds a value when it is read below.
    ASSERT_EQ(choice.has_value(), row.code.has_value()) << row.text;
    if (choice) {
      EXPECT_EQ(choice->code, *row.code) << row.text;
      EXPECT_EQ(choice->rhombohedral, row.rhombohedral) << row.text;
    }
  }
}

TEST(Lattice_Choice, EachSystemOffersItsLatticesFirstTheDefault) {
  // Row 0 belongs to system 1. Order counts as well as content: cubic lists 6 before 2.
  const std::vector<std::vector<Whole>> expected = {
      {1}, {1, 5}, {1, 2, 3, 4, 5, 6}, {1, 2}, {1, 8}, {1}, {1, 6, 2},
  };
  for (Whole system_no = 1; system_no <= 7; ++system_no) {
    const auto offered = offered_lattices(system_no);
    EXPECT_EQ(std::vector<Whole>(offered.begin(), offered.end()),
              expected[static_cast<std::size_t>(system_no - 1)])
        << system_no;
  }
  EXPECT_TRUE(offered_lattices(0).empty());
  EXPECT_TRUE(offered_lattices(8).empty());
}

// Code 1 is written R for system 5 but P for system 2.
TEST(Lattice_Choice, OfferedTextNamesTheTrigonalCellR) {
  EXPECT_EQ(offered_lattices_text(5), "R (Primitive), H (Hexagonal-Setting)");
  EXPECT_EQ(offered_lattices_text(2), "P (Primitive), C (C-Face Centered)");
}

TEST(Lattice_Choice, ChoicesTextsNameWhatTheParsersTake) {
  EXPECT_EQ(system_choices_text(),
            "1..7, or triclinic, monoclinic, orthorhombic, square or "
            "tetragonal, trigonal, hexagonal, cubic");
  EXPECT_EQ(lattice_choices_text(), "1..6, 8, a letter P, I, A, B, C, F, R, H, or a lattice name");
}

}  // namespace
}  // namespace orlenta
