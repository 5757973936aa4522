/*
 * Checks how screen positions, relative to the pattern centre, become radii and the angles between
 * spots, and which sets of radii and angles are accepted. measure_spots is tested on positions
 * worked out by hand, and check_measured_spots on values given directly, as if typed in.
 */
#include "indexing/measured_spots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "approx.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// The second spot lies on the negative y side, yet the angle is 90 and not -90.
TEST(Measure_Spots, TwoPositions) {
  const std::vector<Screen_Position> positions{{10, 0}, {0, -5}};
  const Measured_Spots spots = measure_spots(positions).value();
  ASSERT_EQ(spots.radii.size(), 2u);
  EXPECT_TRUE(test::near(spots.radii[0], 10));
  EXPECT_TRUE(test::near(spots.radii[1], 5));
  ASSERT_EQ(spots.angles.size(), 1u);
  EXPECT_TRUE(test::near(spots.angles[0], 90));
}

// The angles are unsigned, 1-2, 1-3, 2-3: spot 3 at (-3, -4) lies 180 - atan(4/3) from spot 1
// and, seen from spot 2 at (0, 5), 180 - atan(3/4).
TEST(Measure_Spots, ThreePositions) {
  const std::vector<Screen_Position> positions{{10, 0}, {0, 5}, {-3, -4}};
  const Measured_Spots spots = measure_spots(positions).value();
  const double degrees = 180 / std::numbers::pi;
  ASSERT_EQ(spots.angles.size(), 3u);
  EXPECT_TRUE(test::near(spots.radii[2], 5));
  EXPECT_TRUE(test::near(spots.angles[0], 90));
  // 180 - 53.13 = 126.87 degrees, and the next one is 180 - 36.87 = 143.13. With the 90 they add
  // up to 360, as the three spots surround the centre.
  EXPECT_TRUE(test::near(spots.angles[1], 180 - std::atan(4.0 / 3) * degrees, 1e-13));
  EXPECT_TRUE(test::near(spots.angles[2], 180 - std::atan(3.0 / 4) * degrees, 1e-13));
}

TEST(Measure_Spots, RefusesOtherCountsAndTheDirectBeam) {
  EXPECT_FALSE(measure_spots(std::vector<Screen_Position>{{1, 0}}).ok());
  EXPECT_FALSE(measure_spots(std::vector<Screen_Position>{{1, 0}, {0, 1}, {1, 1}, {2, 1}}).ok());
  // A position at the centre has radius 0 and no direction, so no angle can be formed with it.
  EXPECT_FALSE(measure_spots(std::vector<Screen_Position>{{1, 0}, {0, 0}}).ok());
  // Collinear spots give an angle of 0 or 180 degrees, which tells no zone.
  EXPECT_FALSE(measure_spots(std::vector<Screen_Position>{{1, 0}, {-2, 0}}).ok());
}

// Radii come first in the spots, then the angles in degrees.
struct Bad_Spots {
  std::string name;
  Measured_Spots spots;
  std::string rule;  // a piece of the reason
};

class Check_Measured_Spots : public ::testing::TestWithParam<Bad_Spots> {};

// Looking for a piece of the message makes sure the spots were refused for the intended reason and
// not by some other rule.
TEST_P(Check_Measured_Spots, NamesTheRule) {
  const Status status = check_measured_spots(GetParam().spots);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find(GetParam().rule), std::string::npos) << status.error();
}

// NaN has its own row because every ordered comparison with it is false, so a check for angle <= 0
// or angle >= 180 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Rules, Check_Measured_Spots,
    ::testing::Values(Bad_Spots{"OneSpot", {{5}, {}}, "2 or 3 spots"},
                      Bad_Spots{"NegativeR", {{5, -1}, {60}}, "positive"},
                      Bad_Spots{"InfiniteR", {{5, INFINITY}, {60}}, "positive"},
                      Bad_Spots{"TwoSpotsTwoAngles", {{5, 6}, {60, 70}}, "1 angle"},
                      Bad_Spots{"ThreeSpotsOneAngle", {{5, 6, 7}, {60}}, "2 or 3 angles"},
                      Bad_Spots{"ZeroAngle", {{5, 6}, {0}}, "strictly between 0 and 180"},
                      Bad_Spots{"StraightAngle", {{5, 6}, {180}}, "strictly between 0 and 180"},
                      Bad_Spots{"NaNAngle", {{5, 6}, {NAN}}, "strictly between 0 and 180"}),
    test::Row_Name{});

// With three spots the third angle may be left out. Where given, it fits the other two here: 60 +
// 100 = 160, with spot 1 between spots 2 and 3.
TEST(Check_Measured_Spots, AcceptsWellFormedSpots) {
  EXPECT_TRUE(check_measured_spots({{5, 6}, {60}}).ok());
  EXPECT_TRUE(check_measured_spots({{5, 6, 7}, {60, 100}}).ok());
  EXPECT_TRUE(check_measured_spots({{5, 6, 7}, {60, 100, 160}}).ok());
}

}  // namespace
}  // namespace orlenta
