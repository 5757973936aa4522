/*
 * Checks how a silicon pattern with an attached structure is turned into drawn circles: which
 * spots are filled, which are grey and how large each one is. The fixture reads the CIF file,
 * attaches the structure to the state, computes the pattern and annotates it, in that order, since
 * each step uses what the one before produced. The tests then build a figure and look up the
 * circle at a spot's coordinates. One row number addresses the indices, the spots and the
 * annotation arrays alike, and this shared numbering ties the expected values to the circles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "approx.h"
#include "figure/pattern_figure.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "session/structure_attachment.h"
#include "structure/read_cif.h"

namespace orlenta {
namespace {

// Silicon along [1 1 0], order 4: (0 0 2) is forbidden by the diamond glide but is the sum of
// (1 1 1) and (-1 -1 1), both allowed.
struct Silicon_110 : ::testing::Test {
  void SetUp() override {
    Result<Crystal_Structure> read = read_cif_file(ORLENTA_STRUCTURE_DATA "/si.cif");
    // A fatal failure here ends SetUp and Google Test then skips the test body, so no test runs on
    // an empty structure.
    ASSERT_TRUE(read.ok());
    structure = std::move(read).value();
    Structure_Attachment attachment;
    attach_structure(attachment, state, structure);
    state.incident_h = 1;
    state.incident_k = 1;
    state.incident_l = 0;
    state.hkl_order = 4;
    set_names(state);
    result = compute_pattern(state).result;
    annotation = annotate_pattern(result, state, structure);
  }

  // Finds the row of a reflection by linear search. On a miss it records a failure and returns 0,
  // so the caller goes on with a valid but wrong row in a test that already fails.
  std::size_t row_of(int h, int k, int l) const {
    const int n = static_cast<int>(result.hkl_order);
    for (std::size_t row = 0; row < result.indices_all.size(); ++row) {
      const Grid_Position& p = result.indices_all[row];
      // Grid positions are counted from 0, shifted by the order n. With n = 4, (0 0 2) is stored
      // as (4, 4, 6).
      if (p.i - n == h && p.j - n == k && p.m - n == l) {
        return row;
      }
    }
    ADD_FAILURE() << "no spot " << h << " " << k << " " << l;
    return 0;
  }

  // The circle drawn at a spot's place.
  std::optional<Figure_Circle> circle_at(const Figure& figure, const Spot& spot) const {
    for (const Figure_Element& element : figure.elements) {
      const auto* circle = std::get_if<Figure_Circle>(&element);
      // Exact comparison of doubles works only while the figure takes over the spot's coordinates
      // without any arithmetic.
      if (circle && circle->x == spot.x && circle->y == spot.y) {
        return *circle;
      }
    }
    return std::nullopt;
  }

  Crystal_Structure structure;
  Parameter_State state;
  Diffraction_Result result;
  Pattern_Annotation annotation;
};

TEST_F(Silicon_110, AreasFollowIntensityWithAFloor) {
  const Figure figure = build_pattern_figure(result, state, switches_of(state), &annotation);
  // (2 -2 2) breaks no glide or centring rule and so counts as allowed, yet the two atoms of the
  // diamond basis cancel in it. It is the case that reaches the floor.
  for (const auto& [h, k, l] :
       {std::array{1, -1, 1}, std::array{2, -2, 0}, std::array{0, 0, 4}, std::array{2, -2, 2}}) {
    const std::size_t row = row_of(h, k, l);
    ASSERT_EQ(annotation.absence[row], Absence::allowed);
    const std::optional<Figure_Circle> circle = circle_at(figure, result.diff_spot_all[row]);
    ASSERT_TRUE(circle.has_value());
    EXPECT_TRUE(circle->filled);
    EXPECT_EQ(circle->grey, 0.0);
    // The floor keeps weak allowed spots visible: at weight 1 an intensity of 0.02 gives 25 * 1 *
    // 0.1 = 2.5 pt^2, not 0.5.
    const double relative = std::max(annotation.intensity[row], 0.1);
    EXPECT_TRUE(
        test::near(circle->size_pt2, 25.0 * result.diff_spot_all[row].weight * relative, 1e-12));
  }
}

TEST_F(Silicon_110, GlideAbsentSumIsAGreyRing) {
  const std::size_t row = row_of(0, 0, 2);
  ASSERT_EQ(annotation.absence[row], Absence::symmetry);
  ASSERT_EQ(annotation.double_diffraction[row], 1);
  const Figure figure = build_pattern_figure(result, state, switches_of(state), &annotation);
  const std::optional<Figure_Circle> ring = circle_at(figure, result.diff_spot_all[row]);
  ASSERT_TRUE(ring.has_value());
  EXPECT_FALSE(ring->filled);
  EXPECT_GT(ring->grey, 0.0);
  // A centring-extinct spot is a grey disc, as without a structure.
  const std::optional<Figure_Circle> extinct =
      circle_at(figure, result.diff_spot_all[row_of(0, 0, 1)]);
  ASSERT_TRUE(extinct.has_value());
  EXPECT_TRUE(extinct->filled);
  EXPECT_EQ(extinct->grey, ring->grey);
  // The extinct switch off: no grey at all.
  const Figure without = build_pattern_figure(result, state, {true, true, false}, &annotation);
  EXPECT_FALSE(circle_at(without, result.diff_spot_all[row]).has_value());
}

// Grey discs are drawn as an allowed spot of the same excitation at its floor, never larger;
// the ring of a reflection that double diffraction may bring back keeps the excitation's size.
TEST_F(Silicon_110, ForbiddenDiscsAreNoLargerThanTheWeakestAllowedSpots) {
  const Figure figure = build_pattern_figure(result, state, switches_of(state), &annotation);
  // Both kinds are counted so that the loop cannot pass by having met no disc or no ring.
  int discs = 0;
  int rings = 0;
  for (std::size_t row = 0; row < result.diff_spot_all.size(); ++row) {
    if (annotation.absence[row] == Absence::allowed) {
      continue;
    }
    const Spot& spot = result.diff_spot_all[row];
    const std::optional<Figure_Circle> circle = circle_at(figure, spot);
    ASSERT_TRUE(circle.has_value()) << row;
    const bool ring = annotation.double_diffraction[row] != 0;
    (ring ? rings : discs) += 1;
    const double relative = ring ? 1.0 : 0.1;
    EXPECT_TRUE(test::near(circle->size_pt2, 25.0 * spot.weight * relative, 1e-12)) << row;
  }
  EXPECT_GT(discs, 0);
  EXPECT_GT(rings, 0);
}

}  // namespace
}  // namespace orlenta
