#include "session/state_computation.h"

#include <gtest/gtest.h>

#include "form_states.h"
#include "request_builder.h"
#include "session/state_request.h"

namespace orlenta {
namespace {

TEST(Compute_Pattern, DividesTheDeviationInTheStateOnEveryPass) {
  Parameter_State state;
  for (const double fraction : {0.1, 0.001, 0.00001}) {
    const Pattern_Computation pass = compute_pattern(state);
    EXPECT_TRUE(pass.result.failure.empty()) << pass.result.failure;
    EXPECT_EQ(state.spotD.value(), fraction);
    EXPECT_FALSE(state.spotD.is_whole());
  }
  EXPECT_EQ(state.spotD_last, Number::whole(10));
  // A new store of the percentage starts again from it.
  state.spotD = Number::floating(10);
  compute_pattern(state);
  EXPECT_EQ(state.spotD.value(), 0.1);
}

// The form's pass is the pass of request_from_state; a refused record gives the request's reason.
TEST(Compute_Pattern, FormRecordGivesThePatternOfItsRequest) {
  Parameter_State state =
      test::state_with(test::cubic(0.5431), 1, 1, 2, 200, 5, 6, 1, lattice_code::face_centred);
  const Pattern_Request request = request_from_state(state);
  const Pattern_Computation from_state = compute_pattern(state);
  const Pattern_Computation from_request = compute_pattern(request);
  ASSERT_TRUE(from_state.result.failure.empty()) << from_state.result.failure;
  EXPECT_EQ(from_state.result.indices, from_request.result.indices);
  EXPECT_EQ(from_state.result.indices_ext, from_request.result.indices_ext);
  EXPECT_EQ(from_state.result.diff_spot, from_request.result.diff_spot);
  EXPECT_EQ(from_state.result.rec_const_ave, from_request.result.rec_const_ave);

  Parameter_State refused = test::state_with(test::cubic(0.4), 0, 0, 1, 1e-308);
  const Pattern_Computation pass = compute_pattern(refused);
  EXPECT_EQ(pass.result.failure,
            "The wavelength at this voltage is more than a thousand times the longest cell edge");
  EXPECT_EQ(pass.failure_cause, Refusal_Cause::voltage);
  EXPECT_TRUE(pass.result.indices_all.empty());
}

TEST(Request_From_State, TakesEveryFieldAndTheFractionOfTheStoredPercentage) {
  Parameter_State state = test::state_with({0.4, 0.5, 0.6, 80, 85, 95}, 2, -1, 3, 300, 7, 4, 1.5,
                                           lattice_code::c_face_centred);
  state.System_No = system_code::monoclinic;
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
  EXPECT_EQ(request_from_state(Parameter_State{}), test::request().build());
}

}  // namespace
}  // namespace orlenta
