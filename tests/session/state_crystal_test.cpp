/*
 * Checks how a Zone_Query is put together, from a Pattern_Request by request_zone_query and from
 * the form's Parameter_State by state_zone_query. Cell, system, lattice, voltage and camera length
 * come from the record, while measured spots and tolerances are handed in separately and carried
 * along. The second test takes request_zone_query as its reference, and the first checks that
 * function against literal values.
 */
#include "session/state_crystal.h"

#include <gtest/gtest.h>

#include "request_builder.h"

namespace orlenta {
namespace {

TEST(Request_Zone_Query, CarriesTheCrystalAndTheBeam) {
  const Pattern_Request request =
      test::request().hexagonal(0.3, 0.5).voltage(300).camera(0.8).zone(1, 0, 0);
  Measured_Spots spots;
  spots.radii = {4.0, 5.0};
  spots.angles = {60.0};
  Indexing_Tolerances tolerances;
  tolerances.angle = 1.5;

  const Zone_Query query = request_zone_query(request, spots, tolerances);
  // The builder is given only a and c; b = a and the angles 90, 90, 120 follow from the hexagonal
  // cell. The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(query.crystal.cell, (Unit_Cell{0.3, 0.3, 0.5, 90, 90, 120}));
  EXPECT_EQ(query.crystal.system_no, system_code::hexagonal);
  EXPECT_EQ(query.crystal.bravais, lattice_code::primitive);
  EXPECT_EQ(query.accvolt, 300);
  EXPECT_EQ(query.camera_length, 0.8);
  EXPECT_EQ(query.spots.radii, spots.radii);
  EXPECT_EQ(query.tolerances.angle, 1.5);
}

// The form's record gives the query of its request; the stored deviation plays no part.
TEST(State_Zone_Query, IsTheQueryOfTheStatesRequest) {
  Parameter_State state;
  state.System_No = system_code::orthorhombic;
  state.bravais = lattice_code::body_centred;
  // Only a is set, so b, c and the angles keep the form's defaults; the request below has to spell
  // out the same cell, 0.4, 1, 1, 60, 70, 80.
  state.a = Number::floating(0.4);
  state.accvolt = Number::whole(120);
  state.cameraC = Number::floating(0.5);
  const Zone_Query from_state = state_zone_query(state, {}, {});
  const Zone_Query from_request =
      request_zone_query(test::request()
                             .system(system_code::orthorhombic, lattice_code::body_centred)
                             .cell({0.4, 1, 1, 60, 70, 80})
                             .voltage(120)
                             .camera(0.5),
                         {}, {});
  EXPECT_EQ(from_state.crystal.cell, from_request.crystal.cell);
  EXPECT_EQ(from_state.crystal.system_no, from_request.crystal.system_no);
  EXPECT_EQ(from_state.crystal.bravais, from_request.crystal.bravais);
  EXPECT_EQ(from_state.accvolt, from_request.accvolt);
  EXPECT_EQ(from_state.camera_length, from_request.camera_length);
}

}  // namespace
}  // namespace orlenta
