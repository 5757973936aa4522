/*
 * Writes sample images as TIFF bytes, reads them back through read_pattern_image and compares each
 * pixel with the formula that made it. The table varies pixel type, compression and strip layout.
 * The last two tests build a Pattern_Image directly, from a padded buffer and from input it must
 * refuse.
 */
#include "image/tiff_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approx.h"
#include "image/pattern_image.h"
#include "image/read_pattern_image.h"
#include "sample_files.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr int sample_width = 9;
// Not a multiple of 4, so strips of 4 rows end with a short one of 2.
constexpr int sample_height = 6;

struct Tiff_Row {
  std::string name;
  Pixel_Type type;
  Tiff_Compression compression;
  int rows_per_strip;
  int width = sample_width;
  int height = sample_height;
};

// One strip for a whole image of more pixels than the reader widens at a time.
constexpr int large_width = 101;
// Also used as rows_per_strip, which puts all 101 x 90 = 9090 pixels into one strip.
constexpr int large_height = 90;

std::vector<Tiff_Row> tiff_rows() {
  std::vector<Tiff_Row> rows;
  for (Pixel_Type type :
       {Pixel_Type::uint8, Pixel_Type::uint16, Pixel_Type::int16, Pixel_Type::uint32,
        Pixel_Type::float32, Pixel_Type::float64, Pixel_Type::rgb8, Pixel_Type::rgb16}) {
    const std::string name(pixel_type_name(type));
    // 64 rows per strip is more than the image's 6, so this row has a single strip.
    rows.push_back({name, type, Tiff_Compression::none, 64});
    rows.push_back({name + "_deflate_strips_of_4", type, Tiff_Compression::deflate, 4});
    rows.push_back({name + "_one_large_strip", type, Tiff_Compression::none, large_height,
                    large_width, large_height});
    rows.push_back({name + "_deflate_one_large_strip", type, Tiff_Compression::deflate,
                    large_height, large_width, large_height});
  }
  return rows;
}

class Tiff_Pixel_Types : public testing::TestWithParam<Tiff_Row> {};

TEST_P(Tiff_Pixel_Types, ReadsBackEveryPixel) {
  const Tiff_Row& row = GetParam();
  const std::vector<std::byte> file =
      test::sample_tiff(row.type, row.width, row.height, row.compression, row.rows_per_strip);
  const Result<Pattern_Image> image = read_pattern_image(file);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width(), row.width);
  EXPECT_EQ(image->height(), row.height);
  EXPECT_EQ(image->pixel_type(), row.type);
  EXPECT_FALSE(image->calibration().has_value());
  for (int y = 0; y < row.height; ++y) {
    for (int x = 0; x < row.width; ++x) {
      // Colour is compared by its luminance. The assertion ends the test at the first wrong pixel
      // instead of reporting thousands.
      ASSERT_TRUE(test::near(image->at(x, y), test::sample_grey(row.type, x, y), 1e-6))
          << "pixel " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Tiff_Pixel_Types, testing::ValuesIn(tiff_rows()), test::Row_Name{});

TEST(Pattern_Image, FromRawHonoursTheRowStride) {
  // Two rows of three uint16 pixels, each row padded to 8 bytes as a GUI image buffer is.
  std::vector<std::byte> buffer;
  // A row is 3 x 2 = 6 bytes of pixels and 2 of padding. The padding is 0xFFFF so that reading it
  // as a pixel shows: with the stride ignored, (0, 1) would be 65535 instead of 4.
  for (std::uint16_t v : {1, 2, 3, 0xFFFF, 4, 5, 6, 0xFFFF}) {
    test::append(buffer, v);
  }
  const Result<Pattern_Image> image = Pattern_Image::from_raw(3, 2, Pixel_Type::uint16, buffer, 8);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->at(2, 0), 3.0F);
  EXPECT_EQ(image->at(0, 1), 4.0F);
  // (1 + 2 + 3 + 4 + 5 + 6) / 6 = 3.5, so the padding stays out of the mean.
  EXPECT_TRUE(test::near(image->mean(), 3.5));
  // Three rows need more than the buffer's 16 bytes.
  EXPECT_FALSE(Pattern_Image::from_raw(3, 3, Pixel_Type::uint16, buffer, 8).ok());
  // A stride of 4 is shorter than the 6 bytes of a row.
  EXPECT_FALSE(Pattern_Image::from_raw(3, 2, Pixel_Type::uint16, buffer, 4).ok());
}

TEST(Pattern_Image, RefusesSizesThatDoNotMatchOrNotFiniteValues) {
  EXPECT_FALSE(Pattern_Image::from_values(2, 2, Pixel_Type::float32, {1, 2, 3}).ok());
  // Zero values do match a 0 x 0 size, but an empty image is refused all the same.
  EXPECT_FALSE(Pattern_Image::from_values(0, 0, Pixel_Type::float32, {}).ok());
  EXPECT_FALSE(Pattern_Image::from_values(1, 1, Pixel_Type::float32, {NAN}).ok());
}

}  // namespace
}  // namespace orlenta
