// The polycrystalline rings in the pattern figure: which rings, where, how they are drawn.
#include "figure/ring_figure.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>
#include <variant>

#include "approx.h"
#include "figure/figure_renderer.h"
#include "figure/pattern_figure.h"
#include "pattern_fixtures.h"
#include "session/state_computation.h"

namespace orlenta {
namespace {

using test::near;

// These two constants feed the radius worked out by hand: wavelength times 1000 mm of camera
// length times sqrt(h^2 + k^2 + l^2), over the lattice constant. For (1 1 1) that is 2.5079424 *
// 1.7320508 / 0.40782, about 10.65 mm.
constexpr double gold_a_nm = 0.40782;
constexpr double lambda_200kv_nm = 0.0025079424;

// Gold's lattice along [0 0 1] at 200 kV and 1 m, order 5: the plot reaches the extinct (5 0 0).
struct Gold_Pass {
  Parameter_State state = test::form_for(
      test::request().cubic(gold_a_nm, lattice_code::face_centred).zone(0, 0, 1).voltage(200));
  Pattern_Computation computation;
  // The member initialiser has filled the state before this body runs, so the computation sees the
  // finished form.
  Gold_Pass() { computation = compute_pattern(state); }
};

TEST(Ring_Figure, RingsTakeThePlaceOfTheSpotsUpToTheEdge) {
  Gold_Pass pass;
  const Diffraction_Result& result = pass.computation.result;
  ASSERT_EQ(result.failure, "");
  const std::vector<Powder_Ring> rings = pattern_rings(result, pass.state, nullptr).value();
  Figure_Switches switches;
  switches.rings = true;
  const Figure figure = build_pattern_figure(result, pass.state, switches, nullptr, {}, &rings);
  const Figure spots = build_pattern_figure(result, pass.state);
  ASSERT_TRUE(figure.range.has_value());
  // Turning the rings on must leave the frame alone: range, grid and notes are compared with those
  // of the spot figure of the same result.
  EXPECT_EQ(figure.range, spots.range);
  EXPECT_EQ(figure.grid, spots.grid);
  EXPECT_EQ(figure.notes, spots.notes);
  EXPECT_TRUE(figure.paths.empty());

  // h^2 + k^2 + l^2 of (1 1 1) to (4 2 2); (5 1 1) and (3 3 3) lie beyond the edge.
  const int sums[] = {3, 4, 8, 11, 12, 16, 19, 20, 24};
  // The nearer side of the range limits the rings, since a full circle about the origin has to fit
  // on both sides. Here it is 5 * 6.1496, about 30.75 mm.
  const double edge = std::min(-figure.range->lo, figure.range->hi);
  EXPECT_TRUE(near(edge, lambda_200kv_nm * 1000 * 5 / gold_a_nm, 1e-7));
  // The next allowed sum, 27, would give about 31.95 mm, past the edge, while 24 gives about 30.13
  // mm and stays in.
  EXPECT_GT(lambda_200kv_nm * 1000 * std::sqrt(27.0) / gold_a_nm, edge);
  // This has to be fatal, because the loop below indexes sums with the ring's number.
  ASSERT_EQ(figure.rings.size(), std::size(sums));
  for (std::size_t i = 0; i < figure.rings.size(); ++i) {
    const Figure_Ring& ring = figure.rings[i];
    EXPECT_EQ(ring.x, 0.0);
    EXPECT_EQ(ring.y, 0.0);
    EXPECT_TRUE(near(ring.radius_mm, lambda_200kv_nm * 1000 * std::sqrt(sums[i]) / gold_a_nm, 1e-7))
        << i;
    EXPECT_LE(ring.radius_mm, edge * (1 + 1e-9));
  }
  // No spot is drawn; each ring has its label, on the ring.
  std::vector<std::string> labels;
  for (const Figure_Element& element : figure.elements) {
    // Stops the test before std::get, which throws on any other alternative.
    ASSERT_TRUE(std::holds_alternative<Figure_Text>(element));
    const Figure_Text& text = std::get<Figure_Text>(element);
    // The count of labels gathered so far serves as the index of the current ring, so this also
    // requires the labels to come in the order of the rings.
    EXPECT_TRUE(near(std::hypot(text.x, text.y), figure.rings[labels.size()].radius_mm, 1e-12));
    labels.push_back(text.source);
  }
  ASSERT_EQ(labels.size(), figure.rings.size());
  EXPECT_EQ(labels[0], hkl_label(1, 1, 1));
  EXPECT_EQ(labels[3], hkl_label(3, 1, 1));

  switches.labels = false;
  // The circles live in figure.rings and only their labels in elements, so without labels elements
  // is empty.
  EXPECT_TRUE(
      build_pattern_figure(result, pass.state, switches, nullptr, {}, &rings).elements.empty());
}

// Off, the figure is the spot pattern, whatever rings are at hand.
TEST(Ring_Figure, OffLeavesTheFigureAsItWas) {
  Gold_Pass pass;
  const Diffraction_Result& result = pass.computation.result;
  const std::vector<Powder_Ring> rings = pattern_rings(result, pass.state, nullptr).value();
  const Figure_Switches switches = switches_of(pass.state);
  // The comparison means something only if the form's own switches leave the rings off.
  ASSERT_FALSE(switches.rings);
  const Figure with = build_pattern_figure(result, pass.state, switches, nullptr, {}, &rings);
  const Figure without = build_pattern_figure(result, pass.state, switches);
  EXPECT_EQ(with.elements, without.elements);
  EXPECT_EQ(with.paths, without.paths);
  EXPECT_EQ(with.range, without.range);
  EXPECT_TRUE(with.rings.empty());
}

// Weighted, a stronger ring is wider and darker, the strongest black; unweighted all alike.
TEST(Ring_Figure, LineFollowsTheIntensityWhenWeighted) {
  const Parameter_State state = test::cubic_f_state();
  // Rings made by hand with spacings 0.3, 0.15 and 0.1 nm and falling intensities, so each one
  // should come out thinner and paler than the one before.
  std::vector<Powder_Ring> rings(3);
  const double intensities[] = {1.0, 0.25, 0.01};
  for (std::size_t i = 0; i < rings.size(); ++i) {
    rings[i].hkl = {1, 1, static_cast<int>(i)};
    rings[i].d_nm = 0.3 / static_cast<double>(i + 1);
    rings[i].intensity = intensities[i];
  }
  Figure weighted;
  add_ring_items(weighted, rings, state, false, false, true);
  ASSERT_EQ(weighted.rings.size(), 3u);
  EXPECT_EQ(weighted.rings[0].grey, 0.0);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_LT(weighted.rings[i].width_pt, weighted.rings[i - 1].width_pt);
    EXPECT_GT(weighted.rings[i].grey, weighted.rings[i - 1].grey);
  }
  // The same unequal intensities go in with the last argument false, so equal widths and black
  // lines show that the intensity was ignored.
  Figure plain;
  add_ring_items(plain, rings, state, false, false, false);
  for (const Figure_Ring& ring : plain.rings) {
    EXPECT_EQ(ring.width_pt, plain.rings[0].width_pt);
    EXPECT_EQ(ring.grey, 0.0);
  }
}

// The renderer draws each ring as a line about the direct beam: dark on the ring, white between.
TEST(Ring_Figure, RendererDrawsTheRings) {
  Gold_Pass pass;
  const Diffraction_Result& result = pass.computation.result;
  const std::vector<Powder_Ring> rings = pattern_rings(result, pass.state, nullptr).value();
  Figure_Switches switches;
  switches.rings = true;
  // With grid and labels off, neither can darken a pixel sampled between two rings.
  switches.grid = false;
  switches.labels = false;
  const Figure figure = build_pattern_figure(result, pass.state, switches, nullptr, {}, &rings);
  constexpr double dpi = 300.0;
  // A new QImage holds uninitialised pixels, so the white expected below has to be painted by
  // paint_figure.
  QImage image(static_cast<int>(figure.width_in * dpi), static_cast<int>(figure.height_in * dpi),
               QImage::Format_RGB32);
  QPainter painter(&image);
  paint_figure(painter, figure, dpi);
  painter.end();
  // The layout must use the dpi of the painting, or the sampled pixels would miss the rings.
  const Figure_Layout layout = figure_layout(figure, dpi);
  const auto grey_at = [&](double radius_mm) {
    // 225 degrees runs along the diagonal, well clear of both axes. The first ring, at 10.65 mm,
    // is sampled at about (-7.53, -7.53) mm.
    const double angle = 1.25 * std::numbers::pi;
    const QPointF p = layout.to_device(radius_mm * std::cos(angle), radius_mm * std::sin(angle));
    return qGray(image.pixel(static_cast<int>(p.x()), static_cast<int>(p.y())));
  };
  // The last ring has no outer neighbour to take a midpoint with, so the loop ends one short of
  // it.
  for (std::size_t i = 0; i + 1 < figure.rings.size(); ++i) {
    EXPECT_LT(grey_at(figure.rings[i].radius_mm), 128) << i;
    EXPECT_EQ(grey_at((figure.rings[i].radius_mm + figure.rings[i + 1].radius_mm) / 2), 255) << i;
  }
}

}  // namespace
}  // namespace orlenta
