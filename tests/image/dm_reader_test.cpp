/*
 * Writes DM3 and DM4 files in memory with test::sample_dm, reads them back with read_dm and
 * compares the result with the sample values that went in. Tables of rows drive the three
 * parameterized suites: pixel types with both byte orders, the choice among several images, and
 * data that must be refused. Extra images go in through Dm_Write_Options::more, and source_order
 * decides which is listed first, index 0 being the pattern and 1 the first extra record. Single
 * tests cover masks, units, statistics and what write_dm refuses.
 */
#include "image/dm_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approx.h"
#include "dm_writer.h"
#include "image/dm_codes.h"
#include "sample_files.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// The sides differ, so swapped width and height would show, and they are odd, so a reader that
// expected padded rows would go wrong.
constexpr int sample_width = 7;
constexpr int sample_height = 5;

struct Dm_Row {
  std::string name;
  Pixel_Type type;
  Dm_Version version;
  bool big_endian;
};

// Three rows for each of the nine pixel types, 27 in all; big-endian files are covered for DM3
// only. The prefixes keep the names distinct, as gtest needs for the names of parameterized tests.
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

// The files hold the colour thumbnail first, larger than the image, as the microscope software
// writes them.
TEST_P(Dm_Pixel_Types, ReadsBackEveryPixelAndTheCalibration) {
  const Dm_Row& row = GetParam();
  // The two scales and the two origin coordinates all differ, so exchanged axes would show. 43.5
  // and -12 are exact in binary and are compared for equality below; 0.0125 and 0.025 are not, and
  // get a tolerance.
  const Pixel_Calibration calibration{0.0125, 0.025, "1/nm", Calibration_Origin{43.5, -12.0}};
  const std::vector<std::byte> file =
      test::sample_dm(row.type, sample_width, sample_height,
                      {row.version, row.big_endian, /*thumbnail=*/true}, calibration);

  const Result<Pattern_Image> image = read_dm(file);
  // The assertion ends the test on a failed read, since the lines below dereference the result.
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width(), sample_width);
  EXPECT_EQ(image->height(), sample_height);
  EXPECT_EQ(image->pixel_type(), row.type);
  for (int y = 0; y < sample_height; ++y) {
    for (int x = 0; x < sample_width; ++x) {
      // A pixel reads back as a single value for rgb8 too, so the expected value is the grey of
      // the sample.
      EXPECT_TRUE(test::near(image->at(x, y), test::sample_grey(row.type, x, y), 1e-6))
          << "pixel " << x << ", " << y;
    }
  }
  ASSERT_TRUE(image->calibration().has_value());
  EXPECT_TRUE(test::near(image->calibration()->scale_x, 0.0125, 1e-7));
  EXPECT_TRUE(test::near(image->calibration()->scale_y, 0.025, 1e-7));
  EXPECT_EQ(image->calibration()->units, "1/nm");
  EXPECT_EQ(image->calibration()->origin, (Calibration_Origin{43.5, -12.0}));
  // The thumbnail in the file must not count as a further image, which would leave a note.
  EXPECT_TRUE(image->notes().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Dm_Pixel_Types, testing::ValuesIn(dm_rows()), test::Row_Name{});

// A float32 record of `sides` whose values are all `level`.
Dm_Record record(std::string name, std::vector<std::uint32_t> sides, float level,
                 std::string format = {}, std::vector<std::string> units = {}) {
  // The product of the sides: {4, 4, 3} gives 48 floats, while {64} and {64, 1} both give 64.
  std::size_t count = 1;
  for (std::uint32_t side : sides) {
    count *= side;
  }
  std::vector<std::byte> values;
  for (std::size_t i = 0; i < count; ++i) {
    test::append(values, level);
  }
  // The record takes units before format, the reverse of this function's parameters. The sides are
  // moved only now, after the count was taken from them.
  return {std::move(name), std::move(sides),  dm::image_type::float32, dm::element::float32,
          false,           std::move(values), std::move(units),        std::move(format)};
}

struct Choice_Row {
  std::string name;
  int side;  // of the pattern, whose values are the sample values
  Dm_Write_Options options;
  // Since 0 stands for the pattern, a record meant to be read needs another level.
  float expected_level;  // 0: the pattern, else the level of the record read
  bool noted;            // a note says the file holds more images
};

class Dm_Image_Choice : public testing::TestWithParam<Choice_Row> {};

TEST_P(Dm_Image_Choice, ReadsTheFirstListedDataImageNeverTheThumbnail) {
  const Choice_Row& row = GetParam();
  const std::vector<std::byte> file =
      test::sample_dm(Pixel_Type::uint16, row.side, row.side, row.options);
  const Result<Pattern_Image> image = read_dm(file);
  ASSERT_TRUE(image.ok()) << image.error();
  // The pixel type tells the two apart as well: the pattern is written as uint16, the extra
  // records as float32.
  if (row.expected_level == 0) {
    EXPECT_EQ(image->width(), row.side);
    EXPECT_EQ(image->pixel_type(), Pixel_Type::uint16);
    // The largest sample value is in the last corner, so this also shows that the data was read to
    // its end.
    EXPECT_TRUE(test::near(image->max(),
                           test::sample_value(Pixel_Type::uint16, row.side - 1, row.side - 1)));
  } else {
    EXPECT_EQ(image->pixel_type(), Pixel_Type::float32);
    EXPECT_EQ(image->min(), row.expected_level);
    EXPECT_EQ(image->max(), row.expected_level);
  }
  EXPECT_EQ(image->notes().size(), row.noted ? 1U : 0U);
}

// The pattern is smaller than, larger than and as large as the thumbnail in turn, so size cannot
// be what tells them apart. The rows with two images show that the source list decides when
// present, and that without it the pattern, first in the document, is read.
std::vector<Choice_Row> choice_rows() {
  const Dm_Write_Options dm3{};
  Dm_Write_Options dm4{Dm_Version::dm4};
  Dm_Write_Options no_source_list{Dm_Version::dm4, false, true, false};
  Dm_Write_Options two_images = dm4;
  two_images.more = {record("second", {6, 6}, 7.0F)};
  Dm_Write_Options second_listed_first = two_images;
  // Lists the extra record before the pattern; the list alone changes, and with it the expected
  // image.
  second_listed_first.source_order = {1, 0};
  Dm_Write_Options two_in_document_order = two_images;
  two_in_document_order.source_list = false;
  return {
      {"thumbnail_larger_than_the_image", 5, dm3, 0, false},
      {"image_larger_than_the_thumbnail", dm_thumbnail_side_px + 3, dm4, 0, false},
      {"image_as_large_as_the_thumbnail", dm_thumbnail_side_px, dm4, 0, false},
      {"no_source_list_document_order", 5, no_source_list, 0, false},
      {"two_images_the_first_listed", 5, two_images, 0, true},
      {"two_images_the_second_listed_first", 5, second_listed_first, 7.0F, true},
      {"two_images_no_source_list", 5, two_in_document_order, 0, true},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Dm_Image_Choice, testing::ValuesIn(choice_rows()),
                         test::Row_Name{});

struct Refusal_Row {
  std::string name;
  Dm_Record first;  // listed before the pattern
  // Part of the error message, so that a read failing for some other reason does not pass.
  std::string reason_part;
};

class Dm_Refusals : public testing::TestWithParam<Refusal_Row> {};

// The data the microscope software records besides patterns, listed first, is refused with
// the reason, not swapped for the pattern stored after it.
TEST_P(Dm_Refusals, RefuseDataThatIsNoSinglePattern) {
  const Refusal_Row& row = GetParam();
  for (Dm_Version version : {Dm_Version::dm3, Dm_Version::dm4}) {
    Dm_Write_Options options{version};
    options.more = {row.first};
    // Puts the refused record first. The uint16 pattern beside it is readable, so a reader that
    // skipped to it would succeed and fail this test.
    options.source_order = {1, 0};
    const Result<Pattern_Image> image = read_dm(test::sample_dm(Pixel_Type::uint16, 8, 8, options));
    ASSERT_FALSE(image.ok());
    EXPECT_NE(image.error().find(row.reason_part), std::string::npos) << image.error();
  }
}

std::vector<Refusal_Row> refusal_rows() {
  Dm_Record complex_values = record("complex", {4, 4}, 1.0F);
  complex_values.type_code = dm::image_type::complex64;
  complex_values.complex = true;
  complex_values.values.insert(complex_values.values.end(), complex_values.values.begin(),
                               complex_values.values.end());
  // Shape alone does not settle the reason: 3 x 3 x 16 values with a spectrum format and eV units
  // are a spectrum image, while 4 x 4 x 3 values without either are a stack. The 16 x 4 plane has
  // no format, and its reason names only the differing units of its axes. A side of 1 does not
  // make a second dimension, so 64 x 1 counts as one-dimensional.
  return {
      {"one_dimensional", record("profile", {64}, 1.0F), "one-dimensional (64 values"},
      {"a_single_row", record("line", {64, 1}, 1.0F), "one-dimensional (64 x 1 values"},
      {"spectrum", record("EELS", {128}, 1.0F, "Spectrum", {"eV"}), "a spectrum (128 values)"},
      {"spectrum_image", record("SI", {3, 3, 16}, 1.0F, "Spectrum image", {"nm", "nm", "eV"}),
       "a spectrum image (3 x 3 x 16 values)"},
      {"spectrum_image_as_a_plane", record("CL", {16, 4}, 1.0F, {}, {"nm", "\u00b5m"}),
       "different units (nm and \u00b5m)"},
      {"stack", record("series", {4, 4, 3}, 1.0F), "a stack of 3 planes of 4 x 4"},
      {"complex", complex_values, "complex values"},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Dm_Refusals, testing::ValuesIn(refusal_rows()), test::Row_Name{});

// Masks are stored as one boolean a pixel.
TEST(Dm_Reader, ReadsABinaryImageAsZerosAndOnes) {
  Dm_Write_Options options{Dm_Version::dm4};
  // Six bytes for 3 x 2 pixels, row by row: 0 1 1, then 0 0 1.
  options.more = {{"mask",
                   {3, 2},
                   dm::image_type::binary,
                   dm::element::boolean,
                   false,
                   std::vector<std::byte>{std::byte{0}, std::byte{1}, std::byte{1}, std::byte{0},
                                          std::byte{0}, std::byte{1}},
                   {},
                   {}}};
  // Without this the uint16 pattern would be read instead of the mask.
  options.source_order = {1, 0};
  const Result<Pattern_Image> image = read_dm(test::sample_dm(Pixel_Type::uint16, 8, 8, options));
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->values(), (std::vector<float>{0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(image->pixel_type(), Pixel_Type::uint8);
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
  // The micro sign is one character but two bytes in UTF-8, so a reader that kept one byte per
  // character would fail here.
  EXPECT_EQ(image->calibration()->units, "\u00b5m");
}

// The expected minimum and maximum lie in opposite corners, so statistics that left out the first
// or the last pixel would be wrong. The mean is checked against a sum over all 6 * 4 = 24 samples.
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
  // The pixels fit the stated size and type, which leaves rgb16 itself as the reason to refuse.
  EXPECT_FALSE(write_dm({2, 2, Pixel_Type::rgb16, pixels, {}}, {}).ok());
  // uint8 is a type the writer takes, but 3 x 2 such pixels need six bytes and the buffer was made
  // for 2 x 2 rgb16 pixels.
  EXPECT_FALSE(write_dm({3, 2, Pixel_Type::uint8, pixels, {}}, {}).ok());
}

}  // namespace
}  // namespace orlenta
