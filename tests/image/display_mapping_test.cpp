/*
 * Checks how pixel values become 8-bit greys. auto_contrast takes the limits from percentiles of
 * the image, a Display_Mapping joins them with a curve, display_grey maps one value and
 * display_greys a whole image. The single greys are checked against worked numbers and then serve
 * as the reference for the whole image.
 */
#include "image/display_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "approx.h"

namespace orlenta {
namespace {

TEST(Display_Mapping, PercentileLimitsIgnoreTheFewBrightestPixels) {
  // 0..999 once each and one pixel a hundred times brighter, as a direct beam.
  std::vector<float> values;
  for (int v = 0; v < 1000; ++v) {
    values.push_back(static_cast<float>(v));
  }
  values.push_back(60000.0F);
  const Pattern_Image image =
      Pattern_Image::from_values(1001, 1, Pixel_Type::uint32, values).value();
  const Display_Limits limits = auto_contrast(image, 0.5, 99.5);
  // 0.5 % of 1001 pixels is 5.005: the sixth value, 5; 99.5 % is 996.0: the 996th, 995.
  EXPECT_TRUE(test::near(limits.low, 5.0, 0, 1e-9));
  EXPECT_TRUE(test::near(limits.high, 995.0, 0, 1e-9));
  // Percentiles 0 and 100 are the extremes themselves, so here the bright pixel does set the upper
  // limit.
  const Display_Limits whole = auto_contrast(image, 0, 100);
  EXPECT_TRUE(test::near(whole.low, 0.0, 0, 1e-9));
  EXPECT_TRUE(test::near(whole.high, 60000.0, 0, 1e-9));
}

TEST(Display_Mapping, CurvesTakeTheirValuesBetweenTheLimits) {
  const Display_Limits limits{100, 300};
  const Display_Mapping linear{limits, Display_Curve::linear};
  const Display_Mapping logarithmic{limits, Display_Curve::logarithmic, 0.5, 1000};
  const Display_Mapping gamma{limits, Display_Curve::gamma, 0.5};
  // Values outside the limits clamp to the ends of the grey range.
  EXPECT_EQ(display_grey(50, linear), 0);
  EXPECT_EQ(display_grey(400, linear), 255);
  EXPECT_EQ(display_grey(200, linear), 128);  // 127.5 rounds up
  // log(1 + 1000 / 2) / log(1001) = 0.89976 of 255.
  EXPECT_EQ(display_grey(200, logarithmic), 229);
  // (150 - 100) / (300 - 100) = 0.25 is the place between the limits.
  EXPECT_EQ(display_grey(150, gamma), 128);  // sqrt(0.25) = 0.5
}

TEST(Display_Mapping, TheTableGivesTheGreysOfTheCurve) {
  std::vector<float> values;
  for (int v = 0; v < 4096; ++v) {
    // The largest value, 4095 * 16 = 65520, still fits uint16.
    values.push_back(static_cast<float>(v * 16));
  }
  const Pattern_Image image =
      Pattern_Image::from_values(64, 64, Pixel_Type::uint16, values).value();
  for (Display_Curve curve :
       {Display_Curve::linear, Display_Curve::logarithmic, Display_Curve::gamma}) {
    const Display_Mapping mapping{auto_contrast(image), curve, 0.4, 1000};
    const std::vector<std::uint8_t> greys = display_greys(image, mapping);
    ASSERT_EQ(greys.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      // One grey of slack allows the two ways to round differently; greys[i] is promoted to int,
      // so the difference may be negative.
      EXPECT_LE(std::abs(greys[i] - display_grey(values[i], mapping)), 1) << i;
    }
  }
}

}  // namespace
}  // namespace orlenta
