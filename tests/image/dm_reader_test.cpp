#include "image/dm_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approx.h"
#include "image/dm_writer.h"
#include "sample_files.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr int sample_width = 7;
constexpr int sample_height = 5;

struct Dm_Row {
  std::string name;
  Pixel_Type type;
  Dm_Version version;
  bool big_endian;
};

std::vector<Dm_Row> dm_rows() {
  std::vector<Dm_Row> rows;
  for (Pixel_Type type : {Pixel_Type::int8, Pixel_Type::uint8, Pixel_Type::int16,
                          Pixel_Type::uint16, Pixel_Type::int32, Pixel_Type::uint32,
                          Pixel_Type::float32, Pixel_Type::float64, Pixel_Type::rgb8}) {
    const std::string name(pixel_type_name(type));
    rows.push_back({"dm3_" + name, type, Dm_Version::dm3, false});
    rows.push_back({"dm4_" + name, type, Dm_Version::dm4, false});
    rows.push_back({"dm3_big_endian_" + name, type, Dm_Version::dm3, true});
  }
  return rows;
}

class Dm_Pixel_Types : public testing::TestWithParam<Dm_Row> {};

TEST_P(Dm_Pixel_Types, ReadsBackEveryPixelAndTheCalibration) {
  const Dm_Row& row = GetParam();
  const Pixel_Calibration calibration{0.0125, 0.025, "1/nm"};
  const std::vector<std::byte> file =
      test::sample_dm(row.type, sample_width, sample_height,
                      {row.version, row.big_endian, /*thumbnail=*/true}, calibration);

  const Result<Pattern_Image> image = read_dm(file);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width(), sample_width);
  EXPECT_EQ(image->height(), sample_height);
  EXPECT_EQ(image->pixel_type(), row.type);
  for (int y = 0; y < sample_height; ++y) {
    for (int x = 0; x < sample_width; ++x) {
      EXPECT_TRUE(test::near(image->at(x, y), test::sample_grey(row.type, x, y), 1e-6))
          << "pixel " << x << ", " << y;
    }
  }
  ASSERT_TRUE(image->calibration().has_value());
  EXPECT_TRUE(test::near(image->calibration()->scale_x, 0.0125, 1e-7));
  EXPECT_TRUE(test::near(image->calibration()->scale_y, 0.025, 1e-7));
  EXPECT_EQ(image->calibration()->units, "1/nm");
}

INSTANTIATE_TEST_SUITE_P(Table, Dm_Pixel_Types, testing::ValuesIn(dm_rows()), test::Row_Name{});

TEST(Dm_Reader, TakesTheLargestImageNotTheThumbnail) {
  // The thumbnail (all zeros) comes first; the image is larger, or as large and last.
  for (int side : {dm_thumbnail_side_px + 3, dm_thumbnail_side_px}) {
    const std::vector<std::byte> file =
        test::sample_dm(Pixel_Type::uint16, side, side, {Dm_Version::dm4, false, true});
    const Result<Pattern_Image> image = read_dm(file);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width(), side);
    EXPECT_TRUE(
        test::near(image->max(), test::sample_value(Pixel_Type::uint16, side - 1, side - 1)));
  }
}

TEST(Dm_Reader, AnImageWithoutUnitsHasNoCalibration) {
  const std::vector<std::byte> file = test::sample_dm(Pixel_Type::uint8, 4, 4);
  const Result<Pattern_Image> image = read_dm(file);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_FALSE(image->calibration().has_value());
}

TEST(Dm_Reader, UnitsBeyondAsciiReadBackAsUtf8) {
  const std::vector<std::byte> file =
      test::sample_dm(Pixel_Type::float32, 4, 4, {}, Pixel_Calibration{0.5, 0.5, "\u00b5m"});
  const Result<Pattern_Image> image = read_dm(file);
  ASSERT_TRUE(image.ok()) << image.error();
  ASSERT_TRUE(image->calibration().has_value());
  EXPECT_EQ(image->calibration()->units, "\u00b5m");
}

TEST(Dm_Reader, StatisticsCoverEveryPixel) {
  const std::vector<std::byte> file = test::sample_dm(Pixel_Type::int16, 6, 4);
  const Result<Pattern_Image> image = read_dm(file);
  ASSERT_TRUE(image.ok()) << image.error();
  double sum = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      sum += test::sample_value(Pixel_Type::int16, x, y);
    }
  }
  EXPECT_TRUE(test::near(image->min(), test::sample_value(Pixel_Type::int16, 0, 0)));
  EXPECT_TRUE(test::near(image->max(), test::sample_value(Pixel_Type::int16, 5, 3)));
  EXPECT_TRUE(test::near(image->mean(), sum / 24, 1e-12));
}

TEST(Dm_Writer, RefusesWhatDmCannotHold) {
  const std::vector<std::byte> pixels = test::sample_pixels(Pixel_Type::rgb16, 2, 2);
  EXPECT_FALSE(write_dm({2, 2, Pixel_Type::rgb16, pixels, {}}, {}).ok());
  EXPECT_FALSE(write_dm({3, 2, Pixel_Type::uint8, pixels, {}}, {}).ok());
}

}  // namespace
}  // namespace orlenta
