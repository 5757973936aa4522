/*
 * Checks compute_pattern in its two forms, one taking the form's Parameter_State and one a
 * Pattern_Request, and the conversions between these records. request_from_state builds a request
 * from a state, and test::form_for goes the opposite way. compute_pattern on a state writes to its
 * argument: it divides the stored spotD by 100, so whatever needs the percentage has to read the
 * state before the pass.
 */
#include "session/state_computation.h"

#include <gtest/gtest.h>

#include "form_builder.h"
#include "request_builder.h"
#include "session/state_request.h"

namespace orlenta {
namespace {

TEST(Compute_Pattern, DividesTheDeviationInTheStateOnEveryPass) {
  Parameter_State state;
  // The first pass turns 10 into 0.1, the second 0.1 into 0.001 and the third 0.001 into 0.00001;
  // no pass restores the percentage.
  for (const double fraction : {0.1, 0.001, 0.00001}) {
    const Pattern_Computation pass = compute_pattern(state);
    EXPECT_TRUE(pass.result.failure.empty()) << pass.result.failure;
    EXPECT_EQ(state.spotD.value(), fraction);
    // The default is Number::whole(10), so the division changes the kind of the field as well as
    // its value.
    EXPECT_FALSE(state.spotD.is_whole());
  }
  // The copy keeps the percentage through all three passes.
  EXPECT_EQ(state.spotD_last, Number::whole(10));
  // A new store of the percentage starts again from it.
  state.spotD = Number::floating(10);
  compute_pattern(state);
  EXPECT_EQ(state.spotD.value(), 0.1);
}

// The form's pass is the pass of request_from_state; a refused record gives the request's reason.
TEST(Compute_Pattern, FormRecordGivesThePatternOfItsRequest) {
  Parameter_State state = test::form_for(test::request()
                                             .cubic(0.5431, lattice_code::face_centred)
                                             .zone(1, 1, 2)
                                             .voltage(200)
                                             .deviation(0.05)
                                             .order(6));
  // Taken before the pass below, which divides state.spotD: a request made afterwards would carry
  // 0.0005 instead of 0.05.
  const Pattern_Request request = request_from_state(state);
  const Pattern_Computation from_state = compute_pattern(state);
  const Pattern_Computation from_request = compute_pattern(request);
  // Fatal on failure, so the comparisons below never run on a refused pass.
  ASSERT_TRUE(from_state.result.failure.empty()) << from_state.result.failure;
  EXPECT_EQ(from_state.result.indices, from_request.result.indices);
  EXPECT_EQ(from_state.result.indices_ext, from_request.result.indices_ext);
  EXPECT_EQ(from_state.result.diff_spot, from_request.result.diff_spot);
  EXPECT_EQ(from_state.result.rec_const_ave, from_request.result.rec_const_ave);

  Parameter_State refused =
      test::form_for(test::request().cubic(0.4).zone(0, 0, 1).voltage(1e-308));
  // A refusal comes back as a value: the reason in the result, the cause beside it, and no
  // indices.
  const Pattern_Computation pass = compute_pattern(refused);
  EXPECT_EQ(pass.result.failure,
            "The wavelength at this voltage is more than a thousand times the longest cell edge");
  EXPECT_EQ(pass.failure_cause, Refusal_Cause::voltage);
  EXPECT_TRUE(pass.result.indices_all.empty());
}

TEST(Request_From_State, TakesEveryFieldAndTheFractionOfTheStoredPercentage) {
  Parameter_State state;
  state.System_No = system_code::monoclinic;
  state.bravais = lattice_code::c_face_centred;
  state.a = Number::floating(0.4);
  state.b = Number::floating(0.5);
  state.c = Number::floating(0.6);
  // Whole 80 and floating 85 are both expected as plain values in the cell, so the kind of a
  // Number makes no difference to the request.
  state.alpha = Number::whole(80);
  state.beta = Number::floating(85);
  state.gamma = Number::whole(95);
  state.incident_h = 2;
  state.incident_k = -1;
  state.incident_l = 3;
  state.accvolt = Number::whole(300);
  state.cameraC = Number::floating(1.5);
  // Stored as a percentage, so the request carries 7 / 100 = 0.07.
  state.spotD = Number::floating(7);
  state.hkl_order = 4;
  const Pattern_Request expected =
      test::request()
          .cell({0.4, 0.5, 0.6, 80, 85, 95})
          .system(system_code::monoclinic, lattice_code::c_face_centred)
          .zone(2, -1, 3)
          .voltage(300)
          .camera(1.5)
          .deviation(0.07)
          .order(4);
  EXPECT_EQ(request_from_state(state), expected);
  // An untouched state and an untouched builder give the same request, which ties the builder's
  // defaults to the form's.
  EXPECT_EQ(request_from_state(Parameter_State{}), test::request().build());
}

// The tests' form records ask for the request they were made from, and the first pass's record
// is the form's own.
TEST(Form_For, AsksForItsRequest) {
  const Pattern_Request requests[] = {
      test::request(),
      test::request().cubic(0.4, lattice_code::face_centred).zone(0, 0, 1).voltage(200),
      test::request().hexagonal(0.3209, 0.5211).zone(2, -1, 0).camera(0.8).deviation(0.05),
      test::request()
          .system(system_code::monoclinic, lattice_code::c_face_centred)
          .cell({0.5, 0.6, 0.7, 90, 103.5, 90})
          .zone(1, 0, -2)
          .voltage(300)
          .deviation(0.02)
          .order(3),
  };
  for (const Pattern_Request& request : requests) {
    EXPECT_EQ(request_from_state(test::form_for(request)), request);
  }
  const Parameter_State first = test::form_for(test::request());
  const Parameter_State form;
  // Compares the stored Numbers themselves, kind included, which the comparison of requests above
  // does not show.
  for (const auto field :
       {&Parameter_State::a, &Parameter_State::b, &Parameter_State::c, &Parameter_State::alpha,
        &Parameter_State::beta, &Parameter_State::gamma, &Parameter_State::accvolt,
        &Parameter_State::cameraC, &Parameter_State::spotD}) {
    EXPECT_EQ(first.*field, form.*field);
  }
  EXPECT_EQ(first.Crystal_System, form.Crystal_System);
  EXPECT_EQ(first.Bravais_Lattice, form.Bravais_Lattice);
  EXPECT_EQ(test::form_for(requests[1]).Crystal_System, "Cubic");
}

}  // namespace
}  // namespace orlenta
