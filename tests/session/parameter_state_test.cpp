/*
 * Pins the starting values of a default-constructed Parameter_State, then the comparison rule of
 * Number that those checks rely on. Equality of two Numbers includes their kind, so a default that
 * turned from whole to floating would fail here even with the same value. Each test builds its own
 * values and shares nothing with the others.
 */
#include "session/parameter_state.h"

#include <gtest/gtest.h>

namespace orlenta {
namespace {

// A first pass whose input window is closed at once computes with these values, shown as the
// whole numbers they are; the entries of the first form open with the _last copies.
TEST(Parameter_State_Defaults, AreTheTriclinicCellAlongOneOneOne) {
  const Parameter_State state;
  EXPECT_EQ(state.a, Number::whole(1));
  EXPECT_EQ(state.b, Number::whole(1));
  EXPECT_EQ(state.c, Number::whole(1));
  EXPECT_EQ(state.alpha, Number::whole(60));
  EXPECT_EQ(state.beta, Number::whole(70));
  EXPECT_EQ(state.gamma, Number::whole(80));
  EXPECT_EQ(state.incident_h, 1);
  EXPECT_EQ(state.incident_k, 1);
  EXPECT_EQ(state.incident_l, 1);
  EXPECT_EQ(state.accvolt, Number::whole(100));
  EXPECT_EQ(state.cameraC, Number::whole(1));
  // A percentage, not a fraction: a pass divides it by 100, so 10 stands for 0.1.
  EXPECT_EQ(state.spotD, Number::whole(10));
  EXPECT_EQ(state.hkl_order, 5);

  EXPECT_EQ(state.System_No, system_code::triclinic);
  EXPECT_EQ(state.Crystal_System, "Triclinic");
  EXPECT_EQ(state.bravais, lattice_code::primitive);
  EXPECT_EQ(state.Bravais_Lattice, "Primitive");
  EXPECT_EQ(state.midx, 1);
  EXPECT_EQ(state.gl, 1);
  EXPECT_EQ(state.extinct, 1);
  EXPECT_EQ(state.fidx, 0);
  EXPECT_EQ(state.RetryFlag, 1);
}

TEST(Parameter_State_Defaults, LatticeCopiesStartEmptyAndTheOthersAsTheFirstForm) {
  const Parameter_State state;
  // These six copies are optionals, empty although the fields they belong to already hold 1, 1, 1,
  // 60, 70 and 80; an empty copy is therefore distinct from a copy of the default.
  for (const auto& last : {state.a_last, state.b_last, state.c_last, state.alpha_last,
                           state.beta_last, state.gamma_last}) {
    EXPECT_EQ(last, std::nullopt);
  }
  EXPECT_EQ(state.incident_h_last, 1);
  EXPECT_EQ(state.incident_k_last, 1);
  EXPECT_EQ(state.incident_l_last, 1);
  EXPECT_EQ(state.accvolt_last, Number::whole(100));
  EXPECT_EQ(state.cameraC_last, Number::whole(1));
  EXPECT_EQ(state.spotD_last, Number::whole(10));
  EXPECT_EQ(state.hkl_order_last, 5);
}

TEST(Number_Kind, RemembersWholeOrFloatingAndCountsAsADouble) {
  EXPECT_TRUE(Number::whole(90).is_whole());
  EXPECT_FALSE(Number::floating(90.0).is_whole());
  EXPECT_EQ(Number::whole(90).value(), 90.0);
  EXPECT_NE(Number::whole(90), Number::floating(90.0));
}

}  // namespace
}  // namespace orlenta
