#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "image/pattern_centre.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double true_x = 400.3;
constexpr double true_y = 377.8;
constexpr double spacing_px = 41.0;

// The spots of a square net about the true centre out to `reach` cells (none at the centre),
// each as bright as `brightness` makes it at its place.
template <typename Brightness>
std::vector<Found_Spot> net(int reach, Brightness brightness) {
  std::vector<Found_Spot> spots;
  for (int i = -reach; i <= reach; ++i) {
    for (int j = -reach; j <= reach; ++j) {
      if (i == 0 && j == 0) {
        continue;
      }
      Found_Spot s;
      s.x_px = true_x + i * spacing_px + 0.2 * j;
      s.y_px = true_y + j * spacing_px - 0.1 * i;
      s.intensity = brightness(i, j);
      s.peak = s.intensity / 10;
      spots.push_back(s);
    }
  }
  return spots;
}

struct Centre_Row {
  std::string name;
  std::vector<Found_Spot> spots;
  std::optional<Beam_Disc> hint;
  bool ambiguous;
};

// Brightness fading from the centre, a little different for each pair g, -g together.
double fading(int i, int j) {
  const double factor = 0.7 + 0.3 * std::fabs(std::sin(1.7 * i * i + 0.9 * j * j + i * j));
  return 1e5 * factor * std::exp(-(i * i + j * j) / 12.0);
}

std::vector<Centre_Row> centre_rows() {
  const auto even = [](int, int) { return 1e4; };
  return {
      // A stop or clipping puts the hint on a reflection one cell away: the pairs still tell.
      {"fading_hint_on_a_reflection", net(5, fading), Beam_Disc{true_x + spacing_px, true_y, 6.0},
       false},
      {"fading_no_hint", net(5, fading), std::nullopt, false},
      // A net of equal spots is symmetric about each of its points and midpoints alike.
      {"even_net_no_hint", net(5, even), std::nullopt, true},
  };
}

class Pattern_Centre_Pairs : public testing::TestWithParam<Centre_Row> {};

TEST_P(Pattern_Centre_Pairs, CentreOfPairsEqualInPlaceAndBrightness) {
  const Centre_Row& row = GetParam();
  Centre_Options options;
  options.search_radius_px = 3 * spacing_px;
  const std::optional<Pattern_Centre> centre = find_pattern_centre(row.spots, row.hint, options);
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(centre->ambiguous, row.ambiguous);
  if (!row.ambiguous) {
    EXPECT_LT(std::hypot(centre->centre.x_px - true_x, centre->centre.y_px - true_y), 0.2);
    EXPECT_GT(centre->votes, 20);
    EXPECT_LT(centre->uncertainty_px, 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Pattern_Centre_Pairs, testing::ValuesIn(centre_rows()),
                         test::Row_Name{});

TEST(Pattern_Centre, TheDiscWhenTooFewPairsAgree) {
  const std::vector<Found_Spot> one{{10, 10, 100, 10}};
  const Beam_Disc disc{50, 60, 7};
  const std::optional<Pattern_Centre> centre = find_pattern_centre(one, disc);
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(centre->votes, 0);
  EXPECT_DOUBLE_EQ(centre->centre.x_px, 50);
  EXPECT_DOUBLE_EQ(centre->uncertainty_px, 7);
  EXPECT_FALSE(find_pattern_centre(one, std::nullopt).has_value());
}

// About the direct beam every spot has a mate as bright; about the net point one cell along
// the mates of a spot (i, j) is the spot (2 - i, -j), of another brightness, or none beyond
// the net, and the spot there has none. A mirror off the image finds no mate.
TEST(Pattern_Centre, FriedelAgreementIsFullOnlyAboutTheDirectBeam) {
  constexpr int reach = 5;
  const std::vector<Found_Spot> spots = net(reach, fading);
  const auto agreement = [&](double x, double y, int width) {
    return friedel_agreement(spots, spots.size(), {x, y}, width, 1000, 1.5, 4.0);
  };
  EXPECT_NEAR(agreement(true_x, true_y, 1000).value_or(-1), 1.0, 1e-12);

  double sum = 0;
  for (int i = -reach; i <= reach; ++i) {
    for (int j = -reach; j <= reach; ++j) {
      const int mi = 2 - i;
      if ((i != 0 || j != 0) && (i != 1 || j != 0) && mi >= -reach && mi <= reach &&
          (mi != 0 || j != 0)) {
        sum += std::min(fading(i, j), fading(mi, -j)) / std::max(fading(i, j), fading(mi, -j));
      }
    }
  }
  EXPECT_NEAR(agreement(true_x + spacing_px, true_y - 0.1, 1000).value_or(-1),
              sum / static_cast<double>(spots.size()), 1e-9);

  // An image ending two cells right of the beam: the spots more than two cells left of it
  // mirror off the image.
  const int width = static_cast<int>(true_x + 2.5 * spacing_px);
  const double in_view = (2 * reach + 1 - 3) * (2 * reach + 1) - 1;
  EXPECT_NEAR(agreement(true_x, true_y, width).value_or(-1),
              in_view / static_cast<double>(spots.size()), 1e-12);
  EXPECT_FALSE(
      friedel_agreement(std::span(spots).first(2), 2, {true_x, true_y}, 1000, 1000, 1.5, 4.0)
          .has_value());
}

}  // namespace
}  // namespace orlenta
