/*
 * Runs whole requests through compute_pattern and checks either the pattern or the refusal that
 * comes back. On success result.failure is empty and the reflections stand in a full list that is
 * split into allowed and extinct ones, with lists of spots that match them row by row. A
 * Grid_Position holds the indices shifted by the order n, so (0 0 0) sits at (n, n, n). On refusal
 * the lists are empty, failure holds the message, and failure_cause, kept beside the result, tells
 * what is to blame.
 */
#include "physics/compute_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "approx.h"
#include "base/units.h"
#include "request_builder.h"
#include "symmetry_check.h"
#include "table_rows.h"
#include "test_cells.h"

namespace orlenta {
namespace {

using test::near;

// NaN compares false with everything, so a test such as value <= 0 does not catch it, and infinity
// counts as positive. The rows that use these two therefore expect a message about finite numbers,
// not about positive ones.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Face-centred (code 6) a = 0.4 nm along [0 0 1] at 200 kV, 10 %, order 5, 1 m.
Pattern_Request face_centred_001() {
  // A triclinic system ties no edge or angle to another, so a row can change one of them alone.
  // Deviation, order and camera length are not set here and come from test::request().
  return test::request()
      .system(system_code::triclinic, lattice_code::face_centred)
      .cell({0.4, 0.4, 0.4, 90, 90, 90})
      .zone(0, 0, 1)
      .voltage(200);
}

// The request stays as given, so computing it twice gives the same pattern.
TEST(Compute_Pattern, RequestGivesTheSamePatternTwice) {
  const Pattern_Request request = test::request()
                                      .cubic(0.5431, lattice_code::face_centred)
                                      .zone(1, 1, 2)
                                      .voltage(200)
                                      .deviation(0.05)
                                      .order(6);
  // Copied before the first call, so that the comparison below notices a change made by either
  // call.
  const Pattern_Request given = request;
  const Pattern_Computation first = compute_pattern(request);
  const Pattern_Computation second = compute_pattern(request);
  ASSERT_TRUE(first.result.failure.empty()) << first.result.failure;
  EXPECT_EQ(request, given);
  EXPECT_EQ(first.result.indices, second.result.indices);
  EXPECT_EQ(first.result.indices_ext, second.result.indices_ext);
  // Compared without tolerance: the same input through the same arithmetic gives the same doubles
  // in the same order.
  EXPECT_EQ(first.result.diff_spot, second.result.diff_spot);
  EXPECT_EQ(first.result.rec_const_ave, second.result.rec_const_ave);
}

TEST(Compute_Pattern, DefaultsGiveTheAllowedZeroLayer) {
  const Pattern_Computation pass = compute_pattern(test::request().build());
  ASSERT_TRUE(pass.result.failure.empty()) << pass.result.failure;
  // 91 is also the number of (h k l) with h + k + l = 0 and no index beyond 5 in size: 3 * 5 * 6 +
  // 1.
  EXPECT_EQ(pass.result.indices_all.size(), 91u);
  // With nothing extinct, the allowed lists repeat the full ones row for row.
  EXPECT_EQ(pass.result.indices, pass.result.indices_all);
  EXPECT_EQ(pass.result.diff_spot, pass.result.diff_spot_all);
  EXPECT_TRUE(pass.result.indices_ext.empty());
  EXPECT_TRUE(near(pass.result.rec_const_ave, 0.0042308, 0, 5e-8));
  EXPECT_EQ(pass.result.hkl_order, 5);
  EXPECT_TRUE(near(pass.geometry.cell_volume, 0.81379, 0, 5e-6));
}

// a = 0.4 nm face-centred along [0 0 1]: on the layer l = 0 only h and k both even survive,
// five values each.
TEST(Compute_Pattern, FaceCentredCubicZoneSplitsByParity) {
  const Pattern_Computation pass =
      compute_pattern(test::request()
                          .system(system_code::triclinic, lattice_code::face_centred)
                          .cell({0.4, 0.4, 0.4, 90, 90, 90})
                          .zone(0, 0, 1)
                          .voltage(200)
                          .deviation(0.1)
                          .order(5));
  ASSERT_TRUE(pass.result.failure.empty()) << pass.result.failure;
  // h and k each run from -5 to 5, so 11 * 11 = 121. The even values are -4, -2, 0, 2 and 4, which
  // gives 5 * 5 = 25 allowed and 96 extinct.
  ASSERT_EQ(pass.result.indices_all.size(), 121u);
  EXPECT_EQ(pass.result.indices.size(), 25u);
  EXPECT_EQ(pass.result.indices_ext.size(), 96u);
  for (const Grid_Position& p : pass.result.indices) {
    // m = 5 stands for l = 0 at order 5, and i - 5 gives back h. The remainder is compared with 0
    // because -3 % 2 is -1 in C++, so a comparison with 1 would miss odd negative indices.
    EXPECT_EQ(p.m, 5);
    EXPECT_EQ((p.i - 5) % 2, 0);
    EXPECT_EQ((p.j - 5) % 2, 0);
  }
  for (const Grid_Position& p : pass.result.indices_ext) {
    EXPECT_FALSE((p.i - 5) % 2 == 0 && (p.j - 5) % 2 == 0);
  }
}

struct Symmetry_Case {
  const char* name;
  test::Cell cell;
  Whole h, k, l;
  double spotD;  // percent
  Whole order;
};

class Split_Symmetry : public ::testing::TestWithParam<Symmetry_Case> {};

TEST_P(Split_Symmetry, EveryCodeKeepsOppositesTogetherAndTheOriginAllowed) {
  const Symmetry_Case& sc = GetParam();
  // The system stays triclinic while the lattice code changes, so one cell and zone go through
  // each of these centring rules.
  for (const Whole code : {1, 2, 3, 4, 5, 6, 8}) {
    // spotD is in percent but the request holds a fraction: 10 becomes 0.1.
    const Diffraction_Result r =
        compute_pattern(
            test::request()
                .system(system_code::triclinic, code)
                .cell({sc.cell.a, sc.cell.b, sc.cell.c, sc.cell.alpha, sc.cell.beta, sc.cell.gamma})
                .zone(sc.h, sc.k, sc.l)
                .voltage(200)
                .deviation(sc.spotD / percent_per_fraction)
                .order(sc.order))
            .result;
    // A fatal failure leaves the whole test, so the codes after the failing one are not tried.
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    // A reflection dropped by the split, or put into both lists, would upset this sum.
    EXPECT_EQ(r.indices.size() + r.indices_ext.size(), r.indices_all.size()) << code;
    // The opposite of (i, j, m) is (2n - i, 2n - j, 2n - m): at order 5, (7, 5, 5) pairs with (3,
    // 5, 5). A centring rule asks whether a sum of indices divides evenly, which turning all the
    // signs leaves as it was, so both must land in the same list.
    EXPECT_TRUE(test::symmetric_through_origin(r.indices, r.diff_spot, sc.order)) << code;
    EXPECT_TRUE(test::symmetric_through_origin(r.indices_ext, r.diff_spot_ext, sc.order)) << code;
    const int n = static_cast<int>(sc.order);
    // (0 0 0) meets any centring condition, so it has to be among the allowed ones, and once only.
    EXPECT_EQ(std::count(r.indices.begin(), r.indices.end(), Grid_Position{n, n, n}), 1) << code;
  }
}

// The rows reach both ends of the deviation, 0 and 100 percent, and orders from 4 to 10.
INSTANTIATE_TEST_SUITE_P(
    Cells, Split_Symmetry,
    ::testing::Values(Symmetry_Case{"Triclinic", {1, 1, 1, 60, 70, 80}, 1, 1, 1, 10, 5},
                      Symmetry_Case{
                          "TriclinicWide", {0.5, 0.7, 0.9, 75, 100, 110}, 3, -1, 2, 100, 4},
                      Symmetry_Case{"Hexagonal", {0.3, 0.3, 0.5, 90, 90, 120}, 2, 1, 0, 30, 6},
                      Symmetry_Case{"Cubic111", test::cubic(0.4), 1, 1, 1, 0, 10}),
    test::Row_Name());

struct Refusal_Case {
  const char* name;
  // Edits a valid request in place, so the refusal comes from what the row changes. The lambdas
  // take auto&, which becomes Pattern_Request& when std::function calls them.
  std::function<void(Pattern_Request&)> change;
  // Compared word for word; rewording a message means changing its row here too.
  const char* failure;
};

class Refused_Request : public ::testing::TestWithParam<Refusal_Case> {};

// Requests that RUN refuses, as a form left behind after the refusal asks for them.
TEST_P(Refused_Request, GivesAnEmptyResultWithAReason) {
  Pattern_Request request = face_centred_001();
  GetParam().change(request);
  const Pattern_Computation pass = compute_pattern(request);
  EXPECT_EQ(pass.result.failure, GetParam().failure);
  // No list may keep a partial pattern, even where the refusal concerns computed values, such as
  // spot positions that are not finite.
  EXPECT_TRUE(pass.result.indices_all.empty());
  EXPECT_TRUE(pass.result.diff_spot_all.empty());
  EXPECT_TRUE(pass.result.indices.empty());
  EXPECT_TRUE(pass.result.diff_spot.empty());
  EXPECT_TRUE(pass.result.indices_ext.empty());
  EXPECT_TRUE(pass.result.diff_spot_ext.empty());
  // Holds for the NaN and overflow rows as well, so a reader of a refused result still gets an
  // ordinary number.
  EXPECT_TRUE(std::isfinite(pass.result.rec_const_ave));
  // The order comes back as asked for, even -3 or 1000000; hkl_order alone does not show that a
  // pattern exists.
  EXPECT_EQ(pass.result.hkl_order, request.order);
}

// Three equal angles with cosine x give a squared volume proportional to 1 - 3x^2 + 2x^3: about
// -0.77 at 130 degrees, and 0 at 120, where the edges lie flat. At 200 kV the snapping threshold
// is about 2.5e-6 nm, well above the edge of 1e-7. Edges of 1e200 multiply to 1e600, past the
// largest double of about 1.8e308. Deviations are given as fractions although the messages speak
// of percent.
INSTANTIATE_TEST_SUITE_P(
    Requests, Refused_Request,
    ::testing::Values(
        Refusal_Case{"OrderZero", [](auto& s) { s.order = 0; },
                     "Diffraction order 0 is outside 1 to 10"},
        Refusal_Case{"OrderNegative", [](auto& s) { s.order = -3; },
                     "Diffraction order -3 is outside 1 to 10"},
        Refusal_Case{"OrderEleven", [](auto& s) { s.order = 11; },
                     "Diffraction order 11 is outside 1 to 10"},
        Refusal_Case{"OrderMillion", [](auto& s) { s.order = 1000000; },
                     "Diffraction order 1000000 is outside 1 to 10"},
        Refusal_Case{"VoltageZero", [](auto& s) { s.voltage_kv = 0; },
                     "Acceleration voltage must be positive"},
        Refusal_Case{"VoltageNegative", [](auto& s) { s.voltage_kv = -200; },
                     "Acceleration voltage must be positive"},
        Refusal_Case{"LengthZero", [](auto& s) { s.cell.a = 0; },
                     "Lattice constants must be positive"},
        Refusal_Case{"LengthNegative", [](auto& s) { s.cell.c = -0.4; },
                     "Lattice constants must be positive"},
        Refusal_Case{"AngleZero", [](auto& s) { s.cell.beta = 0; },
                     "Angles must lie strictly between 0 and 180 degrees"},
        Refusal_Case{"AngleStraight", [](auto& s) { s.cell.gamma = 180; },
                     "Angles must lie strictly between 0 and 180 degrees"},
        Refusal_Case{"RhombohedralAngles130",
                     [](auto& s) { s.cell.alpha = s.cell.beta = s.cell.gamma = 130; },
                     "The angles admit no cell"},
        // Rounding leaves the root of the volume a hair above 0.
        Refusal_Case{"RhombohedralAngles120",
                     [](auto& s) { s.cell.alpha = s.cell.beta = s.cell.gamma = 120; },
                     "The angles admit no cell"},
        Refusal_Case{"AngleSumOfTheOthers",
                     [](auto& s) {
                       // 30 + 40 = 70: when gamma is the sum of the other two, c lies in the a-b
                       // plane and the volume is 0.
                       s.cell.alpha = 30;
                       s.cell.beta = 40;
                       s.cell.gamma = 70;
                     },
                     "The angles admit no cell"},
        // c below a thousandth of the wavelength snaps into the a-b plane.
        Refusal_Case{"LengthBelowSnapping", [](auto& s) { s.cell.c = 1e-7; },
                     "A cell edge is shorter than a thousandth of the wavelength"},
        // At 1e-308 kV the wavelength (~4e152 nm) dwarfs every cell edge.
        Refusal_Case{"VoltageTooLowForAnyEdge", [](auto& s) { s.voltage_kv = 1e-308; },
                     "The wavelength at this voltage is more than a thousand times the longest "
                     "cell edge"},
        Refusal_Case{"BeamZero",
                     [](auto& s) {
                       // A vector of length 0 cannot be scaled to a unit direction; the message
                       // repeats the three indices.
                       s.zone = {0, 0, 0};
                     },
                     "The beam direction 0 0 0 has no direction"},
        Refusal_Case{"DeviationNegative", [](auto& s) { s.deviation = -0.005; },
                     "Allowable deviation must lie between 0 and 100 %"},
        Refusal_Case{"DeviationAboveHundred", [](auto& s) { s.deviation = 1.005; },
                     "Allowable deviation must lie between 0 and 100 %"},
        Refusal_Case{"CameraZero", [](auto& s) { s.camera_length_m = 0; },
                     "Camera constant must be positive"},
        Refusal_Case{"LengthNaN", [](auto& s) { s.cell.b = not_a_number; },
                     "Lattice constants must be finite numbers"},
        Refusal_Case{"LengthInfinite", [](auto& s) { s.cell.a = infinity; },
                     "Lattice constants must be finite numbers"},
        Refusal_Case{"AngleNaN", [](auto& s) { s.cell.alpha = not_a_number; },
                     "Angles must be finite numbers"},
        Refusal_Case{"VoltageNaN", [](auto& s) { s.voltage_kv = not_a_number; },
                     "Acceleration voltage must be a finite number"},
        Refusal_Case{"VoltageInfinite", [](auto& s) { s.voltage_kv = infinity; },
                     "Acceleration voltage must be a finite number"},
        Refusal_Case{"CameraNaN", [](auto& s) { s.camera_length_m = not_a_number; },
                     "Camera constant must be a finite number"},
        Refusal_Case{"CameraInfinite", [](auto& s) { s.camera_length_m = infinity; },
                     "Camera constant must be a finite number"},
        Refusal_Case{"DeviationNaN", [](auto& s) { s.deviation = not_a_number; },
                     "Allowable deviation must be a finite number"},
        // Finite values whose products leave the range of doubles.
        Refusal_Case{"LengthsOverflow", [](auto& s) { s.cell.a = s.cell.b = s.cell.c = 1e200; },
                     "The cell geometry is not finite"},
        Refusal_Case{"CameraOverflow", [](auto& s) { s.camera_length_m = 1e307; },
                     "The spot positions are not finite"}),
    test::Row_Name());

// A refused pattern says what it blames, so that a caller can name the parameter.
TEST(Refused_Request, NamesTheCause) {
  const struct {
    std::function<void(Pattern_Request&)> change;
    // The cause cannot be read off the wording alone: the message for 1e-308 kV names both the
    // wavelength and the cell edge, yet the voltage is blamed, while the too short edge is blamed
    // on the cell.
    Refusal_Cause cause;
  } rows[] = {
      {[](auto& s) { s.voltage_kv = 1e-308; }, Refusal_Cause::voltage},
      {[](auto& s) { s.cell.c = 1e-7; }, Refusal_Cause::cell},
      {[](auto& s) { s.cell.a = s.cell.b = s.cell.c = 1e200; }, Refusal_Cause::cell},
      {[](auto& s) { s.camera_length_m = 1e307; }, Refusal_Cause::camera},
  };
  for (const auto& row : rows) {
    // Built anew for each row, so that one row's change does not reach the next.
    Pattern_Request request = face_centred_001();
    row.change(request);
    const Pattern_Computation pass = compute_pattern(request);
    EXPECT_FALSE(pass.result.failure.empty());
    EXPECT_EQ(pass.failure_cause, row.cause) << pass.result.failure;
  }
}

struct Accepted_Case {
  const char* name;
  std::function<void(Pattern_Request&)> change;
};

class Accepted_Edge : public ::testing::TestWithParam<Accepted_Case> {};

// The counterpart of the refusals: values at or just inside the limits, such as orders 1 and 10 or
// deviations 0 and 1, must still give a pattern.
TEST_P(Accepted_Edge, GivesAPatternWithTheCentralSpot) {
  Pattern_Request request = face_centred_001();
  GetParam().change(request);
  const Pattern_Computation pass = compute_pattern(request);
  ASSERT_TRUE(pass.result.failure.empty()) << pass.result.failure;
  const int n = static_cast<int>(request.order);
  EXPECT_EQ(
      std::count(pass.result.indices.begin(), pass.result.indices.end(), Grid_Position{n, n, n}),
      1);
  // Goes through the full list, so extinct spots have to be finite too.
  for (const Spot& s : pass.result.diff_spot_all) {
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.weight));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Accepted_Edge,
    ::testing::Values(Accepted_Case{"RhombohedralRightAngle",
                                    [](auto& s) {
                                      s.system = system_code::trigonal;
                                      // Replaces the face-centred lattice of the base request,
                                      // which the trigonal system does not have.
                                      s.lattice = lattice_code::primitive;
                                      s.cell.alpha = s.cell.beta = s.cell.gamma = 90;
                                    }},
                      Accepted_Case{"NearlyStraightGamma",
                                    [](auto& s) {
                                      // sin 179.9 degrees is 0.001745, so b_y = 0.4 * 0.001745 =
                                      // 0.0007 nm. That is thin but far above the snapping
                                      // threshold of 2.5e-6 nm, so the cell keeps its volume.
                                      s.cell.gamma = 179.9;
                                      s.lattice = lattice_code::primitive;
                                    }},
                      Accepted_Case{"DeviationZero", [](auto& s) { s.deviation = 0; }},
                      Accepted_Case{"DeviationHundred", [](auto& s) { s.deviation = 1; }},
                      Accepted_Case{"OrderOne", [](auto& s) { s.order = 1; }},
                      Accepted_Case{"OrderTen", [](auto& s) { s.order = 10; }},
                      Accepted_Case{"BeamNegativeIndices",
                                    [](auto& s) {
                                      s.zone = {-1, 2, 0};
                                    }},
                      Accepted_Case{"HugeBeamIndices",
                                    [](auto& s) {
                                      // 4e18 fits a signed 64-bit integer, whose limit is about
                                      // 9.2e18, but its product with an index of 5 is 2e19 and
                                      // does not. The pattern must come out finite with its
                                      // central spot all the same.
                                      s.zone = {4000000000000000000, -3, 1};
                                    }}),
    test::Row_Name());

TEST(Compute_Pattern, LowerVoltageWidensThePattern) {
  const Pattern_Request low = test::request().cell({0.5, 0.5, 0.5, 90, 90, 90}).zone(0, 0, 1);
  // A copy in which only the voltage changes, so a difference between the patterns can come from
  // the wavelength alone.
  Pattern_Request high = low;
  high.voltage_kv = 300;
  const Pattern_Computation at_low = compute_pattern(low);
  const Pattern_Computation at_high = compute_pattern(high);
  // Fatal, because the loop pairs spots by row: with lists of different length it could read past
  // the end of the shorter one.
  ASSERT_EQ(at_low.result.indices, at_high.result.indices);
  // Spot positions grow in proportion to the wavelength. From 100 to 300 kV it falls from 0.00370
  // to 0.00197 nm, a ratio of about 1.88.
  const double ratio = at_low.geometry.wavelength / at_high.geometry.wavelength;
  for (std::size_t row = 0; row < at_low.result.diff_spot.size(); ++row) {
    // The absolute tolerance covers spots at or near x = 0, where a relative one leaves no room
    // for rounding.
    EXPECT_TRUE(near(at_low.result.diff_spot[row].x, ratio * at_high.result.diff_spot[row].x, 1e-13,
                     1e-12));
  }
}

}  // namespace
}  // namespace orlenta
