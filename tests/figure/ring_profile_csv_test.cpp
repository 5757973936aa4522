// The ring profile's CSV: a header, a row a profile point, numbers that read back exactly.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "figure/save_ring_profile.h"

namespace orlenta {
namespace {

// std::getline drops the newline and yields no empty line after the last one, so a header and
// three rows make four lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Requires the whole field to be consumed, so trailing characters fail the test. std::from_chars
// ignores the locale, and a field it cannot read leaves 0.0.
double parsed(const std::string& field) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << field;
  return value;
}

// Values whose decimal forms are long or awkward come back bit for bit; marks and title stay out.
TEST(Ring_Profile_Csv, EveryPointReadsBackExactlyAndNothingElseIsWritten) {
  Ring_Profile_Plot plot;
  plot.q_nm_inv = {0.1 + 0.2, 1.0 / 3.0, 12.345678901234567};
  // The ends of the range: the smallest positive double, which is subnormal, a huge negative
  // value, and the largest finite double.
  plot.intensity = {4.9e-324, -2.5e300, std::numeric_limits<double>::max()};
  plot.background = {0.0, 1e-7, 7.0};
  plot.marks = {{4.0, "(1 1 1)", true}};
  plot.title = "Gold, 200 kV";
  const std::string text = ring_profile_csv(plot);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("(1 1 1)"), std::string::npos);
  EXPECT_EQ(text.find("Gold"), std::string::npos);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0], "q_nm_inv,intensity,background");
  for (std::size_t i = 0; i < 3; ++i) {
    std::istringstream row(lines[i + 1]);
    std::vector<double> values;
    for (std::string field; std::getline(row, field, ',');) {
      values.push_back(parsed(field));
    }
    // Comparing whole vectors also fixes the number of columns at three.
    EXPECT_EQ(values,
              (std::vector<double>{plot.q_nm_inv[i], plot.intensity[i], plot.background[i]}))
        << lines[i + 1];
  }
  // Numbers take their shortest form that reads back exactly: 4.9e-324 becomes 5e-324, and zero
  // keeps its decimal point.
  EXPECT_EQ(lines[1], "0.30000000000000004,5e-324,0.0");
}

// With no points the header still ends in a newline.
TEST(Ring_Profile_Csv, AnEmptyProfileIsTheHeaderAlone) {
  EXPECT_EQ(ring_profile_csv(Ring_Profile_Plot{}), "q_nm_inv,intensity,background\n");
}

}  // namespace
}  // namespace orlenta
