#include "image/ring_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "approx.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::near;

// A Gaussian sampled at whole bins: the top's position comes back to well within a hundredth
// of a bin wherever it falls between bins, and on a sloping floor after the background is
// clipped away.
struct Peak_Row {
  const char* name;
  double centre;
  double sigma;
};

class Ring_Peak_Position : public ::testing::TestWithParam<Peak_Row> {};

TEST_P(Ring_Peak_Position, FindsTheGaussiansTop) {
  const Peak_Row& row = GetParam();
  std::vector<double> values(200);
  for (std::size_t b = 0; b < values.size(); ++b) {
    const double u = (static_cast<double>(b) - row.centre) / row.sigma;
    values[b] = 50.0 + 0.2 * static_cast<double>(b) + 1000.0 * std::exp(-0.5 * u * u);
  }
  const std::vector<double> background = clipped_background(values, 30);
  std::vector<double> net(values.size());
  for (std::size_t b = 0; b < values.size(); ++b) {
    net[b] = values[b] - background[b];
  }
  const auto top = static_cast<std::size_t>(std::lround(row.centre));
  EXPECT_TRUE(near(peak_position(net, top), row.centre, 0.0, 0.01));
  // Away from the peak the floor is the straight line it is.
  EXPECT_TRUE(near(background[top + 40], 50.0 + 0.2 * static_cast<double>(top + 40), 0.0, 1e-6));
}

const Peak_Row peak_rows[] = {
    {"OnABin", 100.0, 3.0}, {"QuarterPast", 100.25, 3.0}, {"JustBeforeHalf", 99.49, 2.0},
    {"Narrow", 100.3, 1.0}, {"Broad", 99.8, 6.0},
};
INSTANTIATE_TEST_SUITE_P(Peaks, Ring_Peak_Position, ::testing::ValuesIn(peak_rows),
                         test::Row_Name{});

}  // namespace
}  // namespace orlenta
