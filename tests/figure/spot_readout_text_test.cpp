/*
 * Pins the exact wording and rounding of the readout texts for one diffraction spot, a pair of
 * spots and the pointer. Each case fills a record by hand and compares the returned string, or a
 * part of it, with a literal, so no pattern is computed here. Quantities with no finite value are
 * expected as an en dash rather than as "inf" or "nan". A change of spacing, decimals or line
 * breaks in the formatter therefore shows up here first.
 */
#include "figure/spot_readout_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

TEST(Spot_Text, IndicesSpacingReciprocalLengthRadiusAndWeight) {
  // The inner braces hold indices, d in nm, |g| in nm^-1 and R in mm. R is given as 18.507 so that
  // rounding to two decimals is visible: 18.51.
  const Spot_Record spot{
      {{2, 0, 0}, 0.2, 5.0, 18.507}, 1.0, Absence::allowed, std::nullopt, false, std::nullopt};
  EXPECT_EQ(spot_text(spot, Index_Notation::three),
            "(2 0 0)  d = 0.2 nm  |g| = 5 nm\u207b\u00b9\nR = 18.51 mm  weight = 1.000");
  // The third of four indices is -(h + k), here -(2 + 0) = -2. The prefix of 10 characters is
  // exactly the bracketed group.
  EXPECT_EQ(spot_text(spot, Index_Notation::four).substr(0, 10), "(2 0 -2 0)");
}

TEST(Spot_Text, ExtinctSpotNamesItsAbsence) {
  const Spot_Record spot{
      {{1, 0, 0}, 0.4, 2.5, 9.25}, 0.5, Absence::centring, std::nullopt, false, std::nullopt};
  EXPECT_EQ(spot_text(spot, Index_Notation::three),
            "(1 0 0)  d = 0.4 nm  |g| = 2.5 nm\u207b\u00b9\nR = 9.25 mm  weight = 0.500  "
            "extinct (centring)");
}

TEST(Spot_Text, StructureAddsIntensityAndTheSymmetryAbsence) {
  const Spot_Record strong{
      {{1, 1, 1}, 0.3135, 3.19, 11.8}, 1.0, Absence::allowed, 0.25, false, std::nullopt};
  EXPECT_EQ(spot_text(strong, Index_Notation::three),
            "(1 1 1)  d = 0.3135 nm  |g| = 3.19 nm\u207b\u00b9\nR = 11.80 mm  weight = 1.000  "
            "I = 0.250");
  // An intensity of 0.0 is a value and prints as 0.000, unlike nullopt, which leaves the "I ="
  // part out. The true flag adds the double diffraction remark.
  const Spot_Record glide{
      {{0, 0, 2}, 0.27, 3.7, 13.7}, 1.0, Absence::symmetry, 0.0, true, std::nullopt};
  EXPECT_NE(spot_text(glide, Index_Notation::three)
                .find("I = 0.000  absent (glide or screw), may appear by double diffraction"),
            std::string::npos);
}

TEST(Spot_Text, DynamicalIntensityStandsBesideTheKinematicOne) {
  Spot_Record spot{{{0, 0, 2}, 0.27, 3.7, 13.7}, 1.0, Absence::allowed, 0.0, false, std::nullopt};
  spot.dynamical = Spot_Record::Dynamical{12.5, 0.123456};
  EXPECT_NE(spot_text(spot, Index_Notation::three).find("I = 0.000  I(12.5 nm) = 0.1235"),
            std::string::npos);
  // The thickness stays set while its intensity is missing, so the label must remain with a dash
  // as its value.
  spot.dynamical->intensity.reset();
  EXPECT_NE(spot_text(spot, Index_Notation::three).find("I(12.5 nm) = \u2013"), std::string::npos);
}

TEST(Spot_Text, CentralSpotHasNoSpacing) {
  // (0 0 0) has |g| = 0 and so d = 1 / |g| is infinite; only d turns into a dash, the zeros print
  // as numbers.
  const Spot_Record spot{{{0, 0, 0}, std::numeric_limits<double>::infinity(), 0.0, 0.0},
                         1.0,
                         Absence::allowed,
                         std::nullopt,
                         false,
                         std::nullopt};
  EXPECT_EQ(spot_text(spot, Index_Notation::three),
            "(0 0 0)  d = \u2013 nm  |g| = 0 nm\u207b\u00b9\nR = 0.00 mm  weight = 1.000");
}

TEST(Pair_Text, AngleZoneRatioAndBothRadii) {
  Spot_Pair_Readout pair;
  pair.first = {{2, 0, 0}, 0.2, 5.0, 18.5};
  pair.second = {{0, 2, 0}, 0.2, 5.0, 18.5};
  pair.angle = 90.0;
  pair.radius_ratio = 1.0;
  pair.zone = Zone_Axis{0, 0, 1};
  EXPECT_EQ(pair_text(pair, Index_Notation::three),
            "(2 0 0) & (0 2 0):  angle = 90.00\u00b0\nzone [0 0 1]  R2/R1 = 1.000 (18.50 / 18.50 "
            "mm)");
  // The same pair in four-index form: each spot gains -(h + k), and the zone along c becomes [0 0
  // 0 1].
  EXPECT_EQ(pair_text(pair, Index_Notation::four),
            "(2 0 -2 0) & (0 2 -2 0):  angle = 90.00\u00b0\nzone [0 0 0 1]  R2/R1 = 1.000 (18.50 "
            "/ 18.50 mm)");
}

TEST(Pair_Text, CollinearSpotsAndTheCentralSpotHaveDashes) {
  Spot_Pair_Readout pair;
  pair.first = {{0, 0, 0}, std::numeric_limits<double>::infinity(), 0.0, 0.0};
  pair.second = {{1, 0, 0}, 0.4, 2.5, 9.25};
  // The angle to a zero vector is undefined, hence NaN. The zone is left unset, and all three
  // quantities must come out as dashes while the radii still print, second over first.
  pair.angle = std::numeric_limits<double>::quiet_NaN();
  // R2 / R1 over R1 = 0.
  pair.radius_ratio = std::numeric_limits<double>::infinity();
  EXPECT_EQ(pair_text(pair, Index_Notation::three),
            "(0 0 0) & (1 0 0):  angle = \u2013\nzone \u2013  R2/R1 = \u2013 (9.25 / 0.00 mm)");
}

TEST(Pointer_Text, PositionRadiusAndReciprocalLength) {
  // R = 5 mm with wavelength x L = 0.002 nm x 1000 mm: |g| = 5 / 2 = 2.5 nm^-1.
  const Camera_Setting camera{0.002, 1.0};
  EXPECT_EQ(pointer_text(3.0, -4.0, camera),
            "x = 3.00 mm, y = -4.00 mm  R = 5.00 mm\nR / (\u03bbL) = 2.5 nm\u207b\u00b9");
}

}  // namespace
}  // namespace orlenta
